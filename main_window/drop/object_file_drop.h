#pragma once
// Files dropped on a window that makes objects of them (the timeline rows, the preview):
// which files can become objects, and placing them one per layer at a frame. Saved objects
// (".object" alias files) are loaded as they were saved; any other file becomes an object
// of the effect that reads it.
#include <cstdint>
#include <string>
#include <vector>

namespace Component::ObjectFileDrop {

// The tooltip under the pointer while such files hover a window that takes them.
inline constexpr const char* kAddToLayerTip = "レイヤーに追加";
// The error of a file that no reader takes.
inline constexpr const char* kUnsupportedFile = "このファイルには対応していません";
// The start of the message naming the files a drop left out for want of layers.
inline constexpr const char* kNoLayerLeft = "レイヤーが足りないため、次のファイルは追加されませんでした";

// An object or effect alias file: the extension "object".
bool isAliasFile(const std::string& path);
// Whether the program can make an object of the file: an alias file, or a file an effect
// reads.
bool canBecomeObject(const std::string& path);

// Places the files in order at `frame`, the first on `layer` and each next one on the layer
// below. A file that no effect reads stops the drop: the error is posted and false comes
// back; the files before it stay placed. Layers past the last one end the drop too (false):
// one message names the files left out.
bool placeFiles(const std::vector<std::string>& files, int32_t layer, int32_t frame);

}  // namespace Component::ObjectFileDrop
