/*
 * Finds the shader blocks in a script's text, compiles them and serves them by name and kind. A
 * lookup goes through find to listOf, which returns the list kept in the script's record or has
 * createShaderList build one from readShaderBlocks. The record and the shaders handed out share
 * ownership of the list.
 */
#include "script/script_shader_list.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "gpu/shader/compute_shader.h"
#include "gpu/shader/pixel_shader.h"
#include "system/log.h"

namespace Plugin {

namespace {

constexpr std::string_view kPixelWord = "--[[pixelshader";
constexpr std::string_view kComputeWord = "--[[computeshader";

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
// The cast matters where char is signed: bytes from 0x80 up, as in a UTF-8 name, would be negative
// and pass for control characters.
bool isControlScriptShaderList(char c) { return static_cast<unsigned char>(c) < 0x20; }

// The start of the line after the one that holds `position` (CR LF, CR or LF end a line).
std::size_t nextLine(std::string_view text, std::size_t position) {
  while (position < text.size() && !isLineEnd(text[position])) ++position;
  // The increment steps over the line end itself, then over the LF of a CR LF pair: in "a\r\nb"
  // position 0 leads to 3. At the end of the text the result is its size, which ends the caller's
  // loop.
  if (position < text.size() && text[position++] == '\r' && position < text.size() &&
      text[position] == '\n')
    ++position;
  return position;
}

}  // namespace

std::vector<ShaderBlock> readShaderBlocks(std::string_view text) {
  std::vector<ShaderBlock> blocks;
  std::size_t line = 0;
  while (line < text.size()) {
    const std::string_view rest = text.substr(line);
    std::string_view word;
    ShaderBlock block;
    if (rest.starts_with(kPixelWord)) {
      word = kPixelWord;
      block.kind = ShaderBlock::Kind::Pixel;
    } else if (rest.starts_with(kComputeWord)) {
      word = kComputeWord;
      block.kind = ShaderBlock::Kind::Compute;
    } else {
      line = nextLine(text, line);
      continue;
    }
    // The name: after "@" (spaces skipped), else the word itself without "--[[".
    std::size_t position = line + word.size();
    if (position < text.size() && text[position] == '@') {
      ++position;
      while (position < text.size() && text[position] == ' ') ++position;
    } else {
      // Only the four characters of "--[[" are skipped, so text between the word and the colon
      // belongs to the name: "--[[pixelshader2:" is named "pixelshader2".
      position = line + 4;
    }
    // The name ends at a colon or a control character, line ends included, and loses its trailing
    // spaces: "@ blur :" gives "blur". Without a colon the source starts at that control
    // character.
    std::size_t end = position;
    while (end < text.size() && text[end] != ':' && !isControlScriptShaderList(text[end])) ++end;
    std::size_t nameEnd = end;
    while (nameEnd > position && text[nameEnd - 1] == ' ') --nameEnd;
    block.name = std::string(text.substr(position, nameEnd - position));
    if (end < text.size() && text[end] == ':') ++end;
    // The source: up to the first "]]".
    const std::size_t close = text.find("]]", end);
    if (close != std::string_view::npos) block.source = std::string(text.substr(end, close - end));
    block.complete = close != std::string_view::npos && !block.source.empty();
    blocks.push_back(std::move(block));
    if (!blocks.back().complete) break;
    line = nextLine(text, close);
  }
  return blocks;
}

ScriptShaderList::~ScriptShaderList() = default;

std::shared_ptr<ScriptShaderList> ScriptShaderList::createShaderList(
    Effect::ScriptRecord& record) {
  auto created = std::make_shared<ScriptShaderList>();
  ScriptShaderList& list = *created;
  // Installed before the compiling starts, so a list cut short by a failure is still found by
  // listOf and not built again.
  record.compiled = created;
  const std::string scriptName = record.name;
  // Relative includes resolve against the script's folder.
  const std::string sourceBase = record.directory + "/" + record.name + ".";
  for (ShaderBlock& block : readShaderBlocks(record.text)) {
    if (!block.complete) break;
    try {
      // The limit itself, 1048576 bytes, still passes. The throw lands in the catch below, so an
      // oversized block ends the loop just as a failed compile does.
      if (block.source.size() > kMaxSourceSize)
        throw std::length_error("shader source too large (" + std::to_string(block.source.size()) +
                                " bytes)");
      const std::string sourceName = sourceBase + block.name;
      std::unique_ptr<Media::ShaderBase> shader;
      if (block.kind == ShaderBlock::Kind::Pixel) {
        auto pixel = std::make_unique<Media::PixelShader>();
        pixel->compile(sourceName.c_str(), block.source.c_str(), block.name.c_str());
        shader = std::move(pixel);
      } else {
        auto compute = std::make_unique<Media::ComputeShader>();
        compute->compile(sourceName.c_str(), block.source.c_str(), block.name.c_str());
        shader = std::move(compute);
      }
      // A second block of a name is dropped: the first stays.
      list.shaders_.try_emplace(std::move(block.name), std::move(shader));
    } catch (const std::exception& failure) {
      System::Log::warn(kPlace, "script shader load faild [%s]\n%s", scriptName.c_str(),
                        failure.what());
      break;
    }
  }
  return created;
}

std::shared_ptr<ScriptShaderList> ScriptShaderList::listOf(Effect::ScriptRecord& record) {
  // The cast gives null for an empty record and for a compiled object of another type; in both
  // cases a new list is built and takes its place.
  if (auto list = std::dynamic_pointer_cast<ScriptShaderList>(record.compiled)) return list;
  return createShaderList(record);
}

template <class Shader>
std::shared_ptr<Shader> ScriptShaderList::find(Effect::ScriptRecord& record,
                                               std::string_view name) {
  const std::shared_ptr<ScriptShaderList> list = listOf(record);
  const auto found = list->shaders_.find(name);
  if (found == list->shaders_.end()) return nullptr;
  // The map is keyed by name alone, so a pixel and a compute shader cannot share one. Asking for
  // the wrong kind gives null.
  auto* shader = dynamic_cast<Shader*>(found->second.get());
  // This pointer shares the list's ownership while pointing at the shader, which the list's map
  // owns.
  return shader ? std::shared_ptr<Shader>(list, shader) : nullptr;
}

std::shared_ptr<Media::PixelShader> ScriptShaderList::findPixelShader(Effect::ScriptRecord& record,
                                                                      std::string_view name) {
  return find<Media::PixelShader>(record, name);
}

std::shared_ptr<Media::ComputeShader> ScriptShaderList::findComputeShader(
    Effect::ScriptRecord& record, std::string_view name) {
  return find<Media::ComputeShader>(record, name);
}

}  // namespace Plugin
