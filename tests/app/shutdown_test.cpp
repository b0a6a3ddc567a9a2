// Starts the built program headless, ends it with a quit signal and checks what it left:
// the parameter file with every section, the recent files and the log file.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "cut_project.h"
#include "many_figures_project.h"
#include "running_program.h"

namespace {

namespace fs = std::filesystem;
using AppTest::readFile;
using AppTest::RunningProgram;

class ProgramRun : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    dataHome_ = fs::temp_directory_path() / ("velumo2-app-test-" + std::to_string(getpid()));
    fs::remove_all(dataHome_);
    fs::create_directories(dataHome_ / "velumo2");
    // Every INFO line goes to standard error and to the log file, so the test sees the
    // program start and can read what it logged. No language file is used, whatever the
    // machine's own language: the program shows its own texts.
    std::ofstream(dataHome_ / "velumo2" / "velumo2.ini", std::ios::binary)
        << "[Logger]\r\nDebuggerLogLevel=2\r\nFileLogLevel=2\r\n[Kept]\r\nUntouched=1\r\n"
           "[Translate]\r\nLanguage=\r\n";
  }
  void TearDown() override { fs::remove_all(dataHome_); }

  fs::path dataHome_;
};

TEST_P(ProgramRun, AQuitSignalShutsDownInOrderAndKeepsTheSettings) {
  const fs::path data = dataHome_ / "velumo2";
  std::ofstream(data / "history.ini", std::ios::binary)
      << "[project]\r\n1=/m/a.vlp2\r\n2=/m/b.vlp2\r\n60=/m/c.vlp2\r\n";
  {
    RunningProgram program(dataHome_);
    ASSERT_TRUE(program.waitForOutput("[App::run] started", std::chrono::seconds(60)))
        << program.output();
    ASSERT_EQ(kill(program.pid(), GetParam()), 0);
    EXPECT_EQ(program.waitForExit(std::chrono::seconds(60)), 0) << program.output();
  }

  const std::string ini = readFile(data / "velumo2.ini");
  EXPECT_NE(ini.find("[Logger]\r\n"), std::string::npos) << ini;
  for (const char* key : {"MaxViewLine=200", "MaxFileNum=5", "ViewLogLevel=2", "FileLogLevel=2",
                          "DebuggerLogLevel=2", "[Translate]\r\nLanguage=", "[Window]"})
    EXPECT_NE(ini.find(std::string(key) + "\r\n"), std::string::npos) << key << "\n" << ini;
  // A section no running part owns is written back as it was read.
  EXPECT_NE(ini.find("[Kept]\r\nUntouched=1\r\n"), std::string::npos) << ini;

  // The recent files are written at every orderly end, numbered afresh.
  EXPECT_EQ(readFile(data / "history.ini"), "[project]\r\n1=/m/a.vlp2\r\n2=/m/b.vlp2\r\n");

  std::string log;
  for (const auto& entry : fs::directory_iterator(data / "Log")) log += readFile(entry.path());
  EXPECT_NE(log.find("] [INFO] [App::run] started\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] [INFO] [App::run] shutting down\n"), std::string::npos) << log;
}

// The device is made at the start: its lines come in their order before the program runs,
// and its parameters are kept in velumo2.ini at the end.
TEST_F(ProgramRun, TheStartMakesTheGraphicsDeviceAndKeepsItsParameters) {
  const fs::path data = dataHome_ / "velumo2";
  {
    RunningProgram program(dataHome_);
    ASSERT_TRUE(program.waitForOutput("[App::run] started", std::chrono::seconds(60)))
        << program.output();
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    EXPECT_EQ(program.waitForExit(std::chrono::seconds(60)), 0) << program.output();
  }
  std::string log;
  for (const auto& entry : fs::directory_iterator(data / "Log")) log += readFile(entry.path());
  std::size_t at = 0;
  for (const char* line :
       {"[Media::Direct3DService::Direct3DService] D3D feature level : 0x0000b100\n",
        "[Media::Direct3DService::Direct3DService] D3D ROVsSupported : ",
        "D3D DXGI_FORMAT_R8G8B8A8_UNORM Texture2D Supported : 1\n",
        "D3D DXGI_FORMAT_B8G8R8A8_UNORM Texture2D Supported : 1\n",
        "D3D DXGI_FORMAT_A8_UNORM Texture2D Supported : 1\n",
        "D3D DXGI_FORMAT_R16G16B16A16_FLOAT Texture2D Supported : 1\n",
        "D3D DXGI_FORMAT_G8R8_G8B8_UNORM Texture2D Supported : 1\n",
        "D3D DXGI_FORMAT_R16G16B16A16_UNORM Texture2D Supported : 1\n",
        "D3D DXGI_FORMAT_R16G16B16A16_SNORM Texture2D Supported : 1\n", "[App::run] started\n"}) {
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << log;
  }
  const std::string ini = readFile(data / "velumo2.ini");
  for (const char* key : {"[Direct3D]", "MultiSampleCount=8", "MaxAnisotropy=16",
                          "HighDpiMode=1", "InputYUVColorSpace=0", "OutputYUVColorSpace=0"})
    EXPECT_NE(ini.find(std::string(key) + "\r\n"), std::string::npos) << key << "\n" << ini;

  // The fonts are registered and the render engine keeps its settings.
  EXPECT_NE(log.find("[Media::FontManager::registerFont] register font [Noto Sans CJK JP]"),
            std::string::npos);
  const std::size_t render = ini.find("[Render.video]\r\n");
  ASSERT_NE(render, std::string::npos) << ini;
  EXPECT_NE(ini.find("GridStep=200", render), std::string::npos) << ini;
}

// With its option the program ends by itself once its window is ready (the preview shows its
// first frame), through the same orderly shut-down as a quit signal.
TEST_F(ProgramRun, WithItsOptionTheProgramEndsOnceItsWindowIsReady) {
  const fs::path data = dataHome_ / "velumo2";
  {
    RunningProgram program(dataHome_, {"--quit-when-ready"});
    EXPECT_EQ(program.waitForExit(std::chrono::seconds(60)), 0) << program.output();
    program.waitForOutput("[App::run] shutting down", std::chrono::seconds(5));
    const std::string output = program.output();
    const std::size_t started = output.find("[App::run] started\n");
    const std::string readyLine = "[App::run] main window ready\n";
    const std::size_t ready = output.find(readyLine);
    const std::size_t ending = output.find("[App::run] shutting down\n");
    ASSERT_NE(started, std::string::npos) << output;
    ASSERT_NE(ready, std::string::npos) << output;
    ASSERT_NE(ending, std::string::npos) << output;
    EXPECT_LT(started, ready) << output;
    EXPECT_LT(ready, ending) << output;
    EXPECT_EQ(output.find(readyLine, ready + readyLine.size()), std::string::npos) << output;
  }
  EXPECT_NE(readFile(data / "velumo2.ini").find("[Window]\r\n"), std::string::npos);
}

// The registry registers every built-in kind: each has its menu section in velumo2.ini, in
// registration order (the movements first, the second run of effects after the first).
TEST_F(ProgramRun, TheStartRegistersTheWholeCatalogue) {
  const fs::path data = dataHome_ / "velumo2";
  {
    RunningProgram program(dataHome_);
    ASSERT_TRUE(program.waitForOutput("[App::run] started", std::chrono::seconds(60)))
        << program.output();
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    EXPECT_EQ(program.waitForExit(std::chrono::seconds(60)), 0) << program.output();
  }
  const std::string ini = readFile(data / "velumo2.ini");
  const auto count = [&](const std::string& prefix) {
    int found = 0;
    for (std::size_t at = ini.find(prefix); at != std::string::npos; at = ini.find(prefix, at + 1))
      ++found;
    return found;
  };
  EXPECT_EQ(count("\r\n[Movement."), 8) << ini;
  EXPECT_EQ(count("\r\n[Effect."), 76) << ini;
  // A section's text, up to the next section.
  const auto section = [&](const std::string& name) {
    const std::size_t start = ini.find("[" + name + "]\r\n");
    if (start == std::string::npos) return std::string();
    const std::size_t end = ini.find("\r\n[", start);
    return ini.substr(start, end == std::string::npos ? std::string::npos : end + 2 - start);
  };
  struct Entry {
    const char* name;
    const char* label;
    const char* order;
  } entries[] = {{"Movement.瞬間移動", "", "7"},
                 {"Effect.動画ファイル", "", "8"},
                 {"Effect.振動", "アニメーション効果", "68"},
                 {"Effect.音量調整", "音声効果", "83"}};
  for (const Entry& entry : entries) {
    const std::string text = section(entry.name);
    EXPECT_NE(text.find(std::string("\r\nlabel=") + entry.label + "\r\n"), std::string::npos)
        << entry.name << "\n" << text;
    EXPECT_NE(text.find(std::string("\r\norder=") + entry.order + "\r\n"), std::string::npos)
        << entry.name << "\n" << text;
  }
}

// A machine without the device's requirements ends the start with the device's message and a
// status that says the start failed, and every service made before it is released: the
// settings are still written back.
TEST_F(ProgramRun, WithoutTheGraphicsDeviceTheStartEndsWithItsMessage) {
  const fs::path data = dataHome_ / "velumo2";
  RunningProgram program(dataHome_, {}, {"MESA_GL_VERSION_OVERRIDE=4.3"});
  EXPECT_EQ(program.waitForExit(std::chrono::seconds(60)), 1);
  program.waitForOutput("Media::Direct3DService::Direct3DService", std::chrono::seconds(5));
  EXPECT_NE(program.output().find("Velumo Kivrun2 : Application Exception\neglCreateContext() failed."),
            std::string::npos)
      << program.output();
  EXPECT_EQ(program.output().find("[App::run] started"), std::string::npos) << program.output();
  const std::string ini = readFile(data / "velumo2.ini");
  EXPECT_NE(ini.find("[Translate]\r\nLanguage="), std::string::npos) << ini;
}

// The project named on the command line is opened at the start, and with resuming on the
// exit leaves it in the resume file, keeping the path of the user's own file.
TEST_F(ProgramRun, OpensTheCommandLinesProjectAndLeavesItInTheResumeFile) {
  const fs::path data = dataHome_ / "velumo2";
  std::ofstream(data / "velumo2.ini", std::ios::binary | std::ios::app)
      << "[Edit]\r\nEditResume=1\r\n";
  const fs::path project = dataHome_ / "given.vlp2";
  std::ofstream(project, std::ios::binary)
      << "[project]\r\ndisplay.scene=4\r\n"
         "[scene.0]\r\nscene=0\r\nvideo.width=1920\r\nvideo.height=1080\r\nvideo.rate=30\r\n"
         "video.scale=1\r\n"
         "[scene.1]\r\nscene=4\r\nname=Given\r\nvideo.width=640\r\nvideo.height=480\r\n"
         "video.rate=24\r\nvideo.scale=1\r\n";
  {
    RunningProgram program(dataHome_, {"-x", project.string()});
    ASSERT_TRUE(program.waitForOutput("[App::run] started", std::chrono::seconds(60)))
        << program.output();
    EXPECT_NE(program.output().find("load project file : " + project.string()), std::string::npos)
        << program.output();
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    EXPECT_EQ(program.waitForExit(std::chrono::seconds(60)), 0) << program.output();
  }

  const std::string resume = readFile(data / "resume.vlp2");
  EXPECT_NE(resume.find("[project]\r\nfile=" + project.string() + "\r\ndisplay.scene=4\r\n"),
            std::string::npos)
      << resume;
  EXPECT_NE(resume.find("scene=4\r\nname=Given\r\nvideo.width=640\r\n"), std::string::npos)
      << resume;
}

// A quit signal while the start reads a large resume file: the read gives up, nothing of it
// is taken, and the program ends in order (status 0, no forced end, no recovery backup). The
// resume file, which was not read whole, is not written over at that exit: it stays byte for
// byte for the next start.
TEST_F(ProgramRun, AQuitDuringTheStartsLoadEndsInOrderAndLeavesTheResumeFile) {
  const fs::path data = dataHome_ / "velumo2";
  std::ofstream(data / "velumo2.ini", std::ios::binary | std::ios::app)
      << "[Edit]\r\nEditResume=1\r\n";
  // Large enough that its load takes a while on any machine; written tersely, as the
  // program never writes it, so that a rewrite would show.
  const std::string resume = AppTest::manyFigures(150000);
  std::ofstream(data / "resume.vlp2", std::ios::binary) << resume;
  {
    RunningProgram program(dataHome_);
    ASSERT_TRUE(program.waitForOutput("load project file : " + (data / "resume.vlp2").string(),
                                      std::chrono::seconds(60)))
        << program.output();
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    EXPECT_EQ(program.waitForExit(std::chrono::seconds(60)), 0) << program.output();
    EXPECT_NE(program.output().find("the program is ending"), std::string::npos)
        << program.output();
    EXPECT_EQ(program.output().find("recovery backup"), std::string::npos) << program.output();
  }
  EXPECT_TRUE(readFile(data / "resume.vlp2") == resume);
  EXPECT_FALSE(fs::exists(data / "Backup") && !fs::is_empty(data / "Backup"));
  for (const auto& entry : fs::directory_iterator(data))
    EXPECT_EQ(entry.path().filename().string().rfind("resume_damaged", 0), std::string::npos)
        << entry.path();
}

// A project cut short at a line end, named on the command line: the start says what was read
// and where the file ends, and the program leaves the file as it was.
TEST_F(ProgramRun, ACutProjectOnTheCommandLineSaysSoAndStaysAsItWas) {
  const fs::path project = dataHome_ / "cut.vlp2";
  const std::string text = AppTest::cutProject();
  std::ofstream(project, std::ios::binary) << text;
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  {
    RunningProgram program(dataHome_, {project.string()});
    ASSERT_TRUE(program.waitForOutput("[App::run] started", std::chrono::seconds(60)))
        << program.output();
    EXPECT_TRUE(program.waitForOutput(
        "プロジェクトファイルが壊れています。読み込めた部分だけを開きました\n"
        "ファイルは" + std::to_string(lines) + "行目、" + std::to_string(text.size()) +
            "バイトで途切れています\n読み込んだオブジェクト: 2（ファイルの記録: 3）\n",
        std::chrono::seconds(30)))
        << program.output();
    ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
    EXPECT_EQ(program.waitForExit(std::chrono::seconds(60)), 0) << program.output();
  }
  EXPECT_EQ(readFile(project), text);
}

// A project named on the command line whose scene is wider than any picture of the graphics
// device is refused at the start with a box that names the scene, its size and the largest
// size; nothing of it is opened and the file stays as it was. A scene of the largest side
// opens.
TEST_F(ProgramRun, AProjectWhoseSceneTheDeviceCannotDrawIsRefusedAtTheStart) {
  const struct {
    int width;
    bool refused;
  } cases[] = {{20000, true}, {16384, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const fs::path project = dataHome_ / "wide.vlp2";
    const std::string text = "[project]\r\n[scene.0]\r\nscene=0\r\nname=Wide\r\nvideo.width=" +
                             std::to_string(c.width) +
                             "\r\nvideo.height=64\r\nvideo.rate=30\r\nvideo.scale=1\r\n";
    std::ofstream(project, std::ios::binary) << text;
    const std::string box = "シーン「Wide」の大きさ " + std::to_string(c.width) +
                            " x 64 は、このグラフィックスデバイスで扱える大きさ（最大 16384 x 16384）"
                            "を超えています";
    {
      RunningProgram program(dataHome_, {project.string()});
      ASSERT_TRUE(program.waitForOutput("[App::run] started", std::chrono::seconds(60)))
          << program.output();
      if (c.refused)
        EXPECT_TRUE(program.waitForOutput(
            "プロジェクトの読み込みに失敗しました\n" + box, std::chrono::seconds(30)))
            << program.output();
      // The scene shown is the project's, or the empty project's when it was refused.
      EXPECT_TRUE(program.waitForOutput(
          std::string("set current scnene [") + (c.refused ? "Root" : "Wide") + "](0)",
          std::chrono::seconds(30)))
          << program.output();
      ASSERT_EQ(kill(program.pid(), SIGTERM), 0);
      EXPECT_EQ(program.waitForExit(std::chrono::seconds(60)), 0) << program.output();
      EXPECT_EQ(program.output().find("プロジェクトの読み込みに失敗しました") != std::string::npos,
                c.refused)
          << program.output();
    }
    EXPECT_EQ(readFile(project), text);
  }
}

INSTANTIATE_TEST_SUITE_P(QuitSignals, ProgramRun, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

}  // namespace
