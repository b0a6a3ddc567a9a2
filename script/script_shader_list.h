#pragma once
// The shaders a script carries in its own text. Lua ignores block comments, so a script
// keeps HLSL source in them: a block opens with a line that begins "--[[pixelshader" or
// "--[[computeshader", optionally followed by "@" and a name, then ":"; the source runs
// from there to the first "]]". A block without a name is named after its kind. The name is
// also the entry point.
//
// The shaders are compiled once, at the first lookup after the script is registered or its
// text reloaded, into a list kept with the script's record and shared by all its effects.
// A block that fails to compile (or is never closed, or empty, or too large) is logged once
// and ends the building: the shaders before it stay, those after it are never compiled, and
// nothing is tried again until the text changes.
//
// Only a script's own record text is read: installed script files. Code that came with a
// project (the script control, text blocks) has no record text, so it carries no shaders.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "effect/script_record.h"

namespace Media {
class ComputeShader;
class PixelShader;
class ShaderBase;
}  // namespace Media

namespace Plugin {

// One block of a script's text.
struct ShaderBlock {
  enum class Kind { Pixel, Compute };
  Kind kind = Kind::Pixel;
  std::string name;
  std::string source;
  // False for a block that is not closed or whose source is empty: the building stops there.
  bool complete = false;
};

// The blocks in the order of the text, up to and including the first incomplete one.
std::vector<ShaderBlock> readShaderBlocks(std::string_view text);

class ScriptShaderList : public Effect::CompiledScript {
 public:
  // The largest source of one block the list compiles.
  static constexpr std::size_t kMaxSourceSize = 1u << 20;
  static constexpr const char* kPlace = "Effect::ScriptEffect::CommonResource::createShaderList";

  // Builds a new list from the record's text, installs it in the record (in place of any
  // old one) and returns it. Needs the graphics device.
  static std::shared_ptr<ScriptShaderList> createShaderList(Effect::ScriptRecord& record);
  // The shader of that name and kind, building the list first when the record has none;
  // null when the list has no such shader. The shader keeps its list alive, so that a reload
  // during the call cannot free it.
  static std::shared_ptr<Media::PixelShader> findPixelShader(Effect::ScriptRecord& record,
                                                             std::string_view name);
  static std::shared_ptr<Media::ComputeShader> findComputeShader(Effect::ScriptRecord& record,
                                                                 std::string_view name);

  ~ScriptShaderList() override;
  std::size_t size() const { return shaders_.size(); }

 private:
  static std::shared_ptr<ScriptShaderList> listOf(Effect::ScriptRecord& record);
  template <class Shader>
  static std::shared_ptr<Shader> find(Effect::ScriptRecord& record, std::string_view name);

  std::map<std::string, std::unique_ptr<Media::ShaderBase>, std::less<>> shaders_;
};

}  // namespace Plugin
