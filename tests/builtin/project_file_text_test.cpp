// A project of built-in figures and standard outputs saves back to the very text it was read
// from: the stored form of the objects, their effects and their tracks stays as files have it,
// whatever the model keeps in memory.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "edit/project.h"
#include "tests/builtin/catalogue_test_support.h"

namespace {

// Reads files back byte for byte and checks that a project survives a load and a save unchanged.
// The test writes a literal project into one file, loads it into an Edit::Project, saves that to a
// second file and compares the second file's bytes with the literal. Binary mode keeps the \r\n
// endings as they are stored, so a changed line ending fails the comparison too. A file that
// cannot be opened reads as an empty string, which cannot equal the literal.
std::string fileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class ProjectFileText : public TestSupport::CatalogueTest {};

TEST_F(ProjectFileText, FiguresAndOutputsSaveTheTextTheyWereReadFrom) {
  build();
  // The objects differ in what they store: single values, tracks with a movement, a third track
  // value where the object has a midpoint, and camera and clipping lines on the last object alone.
  // The first two must therefore be saved without those lines. The count of 3 has to come back
  // both in the header and after [end].
  const std::string text =
      "[project]\r\n"
      "file=\r\n"
      "display.scene=0\r\n"
      "objects=3\r\n"
      "[scene.0]\r\n"
      "scene=0\r\n"
      "name=Root\r\n"
      "video.width=1920\r\n"
      "video.height=1080\r\n"
      "video.rate=30\r\n"
      "video.scale=1\r\n"
      "audio.rate=48000\r\n"
      "cursor.frame=0\r\n"
      "display.frame=0\r\n"
      "display.layer=0\r\n"
      "display.zoom=10000\r\n"
      "display.order=0\r\n"
      "display.camera=\r\n"
      "[0]\r\n"
      "layer=0\r\n"
      "frame=0,9\r\n"
      "[0.0]\r\n"
      "effect.name=図形\r\n"
      "図形の種類=四角形\r\n"
      "サイズ=40\r\n"
      "縦横比=0.00\r\n"
      "ライン幅=4000\r\n"
      "色=1c80c0\r\n"
      "角を丸くする=0\r\n"
      "[0.1]\r\n"
      "effect.name=標準描画\r\n"
      "X=-900.00\r\n"
      "Y=0.00,120.50,直線移動,0\r\n"
      "Z=0.00\r\n"
      "中心X=0.00\r\n"
      "中心Y=0.00\r\n"
      "中心Z=0.00\r\n"
      "X軸回転=0.00\r\n"
      "Y軸回転=0.00\r\n"
      "Z軸回転=0.00\r\n"
      "拡大率=100.000\r\n"
      "縦横比=0.000\r\n"
      "透明度=0.00\r\n"
      "合成モード=通常\r\n"
      "[1]\r\n"
      "layer=0\r\n"
      "frame=10,20,29\r\n"
      "[1.0]\r\n"
      "effect.name=図形\r\n"
      "図形の種類=円\r\n"
      "サイズ=100\r\n"
      "縦横比=0.00\r\n"
      "ライン幅=4000\r\n"
      "色=ffffff\r\n"
      "角を丸くする=0\r\n"
      "[1.1]\r\n"
      "effect.name=標準描画\r\n"
      "X=0.00\r\n"
      "Y=0.00\r\n"
      "Z=0.00\r\n"
      "中心X=1.00\r\n"
      "中心Y=0.00\r\n"
      "中心Z=0.00\r\n"
      "X軸回転=30.00\r\n"
      "Y軸回転=0.00\r\n"
      "Z軸回転=-90.00\r\n"
      "拡大率=50.000,80.000,150.000,直線移動,1\r\n"
      "縦横比=0.000\r\n"
      "透明度=0.00\r\n"
      "合成モード=通常\r\n"
      "[2]\r\n"
      "layer=3\r\n"
      "frame=0,0\r\n"
      "camera=0\r\n"
      "clipping=1\r\n"
      "[2.0]\r\n"
      "effect.name=図形\r\n"
      "図形の種類=星型\r\n"
      "サイズ=30\r\n"
      "縦横比=-20.50\r\n"
      "ライン幅=12\r\n"
      "色=ff4040\r\n"
      "角を丸くする=1\r\n"
      "[2.1]\r\n"
      "effect.name=標準描画\r\n"
      "X=12.34\r\n"
      "Y=0.00\r\n"
      "Z=-5.00\r\n"
      "中心X=0.00\r\n"
      "中心Y=3.50\r\n"
      "中心Z=0.00\r\n"
      "X軸回転=0.00\r\n"
      "Y軸回転=-45.00\r\n"
      "Z軸回転=0.00\r\n"
      "拡大率=100.000\r\n"
      "縦横比=12.500\r\n"
      "透明度=0.00,25.00,直線移動,0\r\n"
      "合成モード=加算\r\n"
      "[end]\r\n"
      "objects=3\r\n";
  const std::string source = writeInstall("source.vlp2", text);
  Edit::Project project;
  project.loadFile(source);
  // The copy starts out empty, so a save that wrote nothing would be caught.
  const std::string copy = writeInstall("copy.vlp2", "");
  project.saveFile(copy);
  // The file= line must still be empty, although the project was loaded from one path and saved to
  // another.
  EXPECT_EQ(fileText(copy), text);
}

}  // namespace
