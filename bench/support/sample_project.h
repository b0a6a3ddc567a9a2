#pragma once
// The texts of the benchmark sample's projects: a 1920 x 1080 scene at 30 frames a second and
// 48000 Hz, and the objects over the sample's movie and sound that every sample project
// starts with.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace Bench {

// The project's and its root scene's header.
inline std::string sampleSceneHeader() {
  return "[project]\r\n[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=1920\r\n"
         "video.height=1080\r\nvideo.rate=30\r\nvideo.scale=1\r\naudio.rate=48000\r\n"
         "cursor.frame=0\r\ndisplay.frame=0\r\ndisplay.layer=0\r\ndisplay.zoom=10000\r\n"
         "display.order=0\r\ndisplay.camera=\r\n";
}

// Object 0 on layer 0, frames 0 .. last: the movie drawn over the whole frame.
inline std::string sampleMovieObject(const std::filesystem::path& movie, const std::string& last) {
  return "[0]\r\nlayer=0\r\nframe=0," + last + "\r\n[0.0]\r\neffect.name=動画ファイル\r\nファイル=" +
         movie.string() + "\r\n[0.1]\r\neffect.name=標準描画\r\n";
}

// Object 1 on layer 1, frames 0 .. last: the sound played.
inline std::string sampleSoundObject(const std::filesystem::path& sound, const std::string& last) {
  return "[1]\r\nlayer=1\r\nframe=0," + last + "\r\n[1.0]\r\neffect.name=音声ファイル\r\nファイル=" +
         sound.string() + "\r\n[1.1]\r\neffect.name=音声再生\r\n";
}

// Writes the project's text; false (the reason printed) when it could not be written.
inline bool writeProject(const std::filesystem::path& path, const std::string& project) {
  std::ofstream file(path, std::ios::binary);
  file << project;
  if (!file) std::fprintf(stderr, "could not write the project %s\n", path.c_str());
  return static_cast<bool>(file);
}

}  // namespace Bench
