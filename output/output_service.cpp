#include "output/output_service.h"

#include <exception>
#include <string>
#include <typeinfo>
#include <utility>

#include "output/avi_file_save.h"
#include "output/export_ui.h"
#include "output/external_output_plugin.h"
#include "output/output_pipe32.h"
#include "output/still_file_save.h"
#include "system/dialog.h"
#include "system/event_service.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/log.h"
#include "system/page_block.h"
#include "system/translate_service.h"
#include "system/ui_bridge.h"

namespace Plugin {
namespace {

constexpr uint32_t kProgressPeriodMs = 500;

std::string message(std::string_view text) {
  return Translate::translateText(Translate::TranslateService::TextKind::Message, text);
}

}  // namespace

OutputService::OutputService() {
  registerPlugin("Plugin::AviFileSave", [] { return std::make_shared<AviFileSave>(); });
  registerPlugin("Plugin::PngFileSave", [] { return std::make_shared<PngFileSave>(); });
  registerPlugin("Plugin::JpgFileSave", [] { return std::make_shared<JpgFileSave>(); });
  registerPluginFolder();
}

void OutputService::registerPluginFolder() {
  const std::string folder = System::FileName::expandVariable("%Plugin%");
  for (const auto& file : System::File::findFiles(folder + "/*.vlo2", folder))
    registerPlugin("Plugin::ExternalOutputPlugin",
                   [&file] { return makeExternalOutputPlugin(file.path); });
  // Bare names: the helper program loads them from the plug-in folder itself.
  for (const auto& file : System::File::findFiles(folder + "/*.vlo"))
    registerPlugin("Plugin::OutputPipe32", [&file] { return makeOutputPipe32(file.path); });
}

OutputService::OutputService(PluginList writers) {
  for (auto& writer : writers) registerPlugin(std::move(writer));
}

OutputService::~OutputService() {
  stop();
  if (timerWatched_)
    if (System::UiBridge* bridge = System::uiBridge())
      bridge->unregisterWaitHandle(progressTimer_.descriptor());
  current_.reset();
  plugins_.clear();  // each writer saves its section
}

void OutputService::stop() {
  // A running writer stops between two frames; a wait for a frame returns at once. Nobody
  // asked for the frames written so far: the export is dropped and the target keeps its
  // earlier file.
  if (current_) current_->setAbort(OutputFile::Abort::Drop);
  caches_.stop();
  worker_.stop();
  // The end notice the worker posted is never taken off the ended loop: the end is logged
  // here.
  if (current_) {
    logEnd(*current_);
    current_.reset();
    if (endListener_) endListener_(false);
  }
}

bool OutputService::logEnd(const OutputFile& file) {
  constexpr const char* place = "Plugin::OutputService::outputFileEnd";
  switch (file.abortKind()) {
    case OutputFile::Abort::KeepWritten:
      if (file.hasFailed())
        System::Log::info(place, "export file cancel : stopped by the user, nothing was "
                                 "written to %s", file.path().c_str());
      else
        System::Log::info(place, "export file cancel : stopped by the user, the frames "
                                 "written so far are kept in %s", file.path().c_str());
      return false;
    case OutputFile::Abort::Drop:
      System::Log::info(place, "export file cancel : the program is ending, nothing was written "
                               "to %s", file.path().c_str());
      return false;
    case OutputFile::Abort::None:
      break;
  }
  if (file.hasFailed()) {
    System::Log::info(place, "export file failed : nothing was written to %s",
                      file.path().c_str());
    return false;
  }
  System::Log::info(place, "export file complete");
  return true;
}

void OutputService::registerPlugin(const std::string& typeName,
                                   const std::function<std::shared_ptr<OutputPlugin>()>& make) {
  try {
    std::shared_ptr<OutputPlugin> plugin = make();
    if (!plugin) return;
    System::Log::info("Plugin::OutputService::registerPlugin", "register output plugin [%s]",
                      plugin->name().c_str());
    plugin->loadConfig(counter_);
    plugins_.push_back(std::move(plugin));
    ++counter_;
  } catch (const std::exception& exception) {
    Dialog::showError("failed to register output plugin. [%s]\n\n%s", typeName.c_str(),
                      exception.what());
  }
}

void OutputService::registerPlugin(std::shared_ptr<OutputPlugin> plugin) {
  if (!plugin) return;
  const std::string typeName = typeid(*plugin).name();
  registerPlugin(typeName, [&plugin] { return std::move(plugin); });
}

void OutputService::outputFile(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= plugins_.size())
    throw System::makeException("Plugin::OutputService::outputFile", "not found output plugin.");
  if (current_) return;
  std::shared_ptr<OutputFile> file = plugins_[static_cast<std::size_t>(index)]->openFile();
  if (!file) return;
  startOutputFile(std::move(file));
}

void OutputService::startOutputFile(std::shared_ptr<OutputFile> file) {
  if (!file || current_) return;
  System::Log::info("Plugin::OutputService::outputFile", "export file start : %s",
                    file->path().c_str());
  file->progress().startTick = monotonicMilliseconds();
  current_ = file;
  closeAtEnd_ = false;
  worker_.addTask(0, [this, file] { saveTask(file); });
  exportUi().enableMenus(false);
  updateProgress();
  progressTimer_.setInterval(kProgressPeriodMs);
  if (System::UiBridge* bridge = System::uiBridge()) {
    bridge->registerWaitHandle(progressTimer_.descriptor(), [this] {
      progressTimer_.takeExpirations();
      updateProgress();
    });
    timerWatched_ = true;
  }
}

void OutputService::saveTask(std::shared_ptr<OutputFile> file) {
  try {
    // A writer that could not write its file says so with false: that is a failure too,
    // never "complete".
    if (!file->save()) {
      file->setFailed();
      if (!file->isAborted()) {
        // A writer only says false; the frame or sound that could not be made says why.
        std::string why;
        if (const std::exception_ptr failure = file->failure()) {
          try {
            std::rethrow_exception(failure);
          } catch (const std::exception& reason) {
            why = reason.what();
          }
        }
        if (why.empty()) Dialog::postError("output file failed.");
        else Dialog::postError("output file failed.\n%s", why.c_str());
      }
    }
  } catch (const std::exception& exception) {
    file->setFailed();
    // A frame that could no longer be had because the program is ending is no failure to
    // show; one after the user's stop is: the frames the user meant to keep are lost.
    if (file->dropsWritten())
      System::Log::info("Plugin::OutputService::saveTask", "export stopped : %s",
                        exception.what());
    else if (const auto* target = dynamic_cast<const System::PathFailure*>(&exception))
      // The file that could not be written, and why, in words.
      Dialog::postError("%s", Dialog::pathFailureText(*target).c_str());
    else
      Dialog::postException(exception);
  }
  // The frames still in flight (given up when the user stopped the export, but a library
  // call or a drawing ends only when it returns) are waited for here, off the UI thread: the
  // file is finished already, and the export stays running, its menus grey, until they are
  // done. The program's end stops the caches and the workers itself.
  if (!file->dropsWritten()) {
    try {
      caches_.clear();
      file->flushSource();
    } catch (const std::exception& exception) {
      System::Log::error("Plugin::OutputService::saveTask", "export end : %s", exception.what());
    }
  }
  file.reset();
  if (!Event::EventService::postCommand(Event::EventCommandType::OutputFileEnd,
                                        Event::Callable([this] { outputFileEnd(); })))
    System::Log::warn("Plugin::OutputService::saveTask",
                      "the end of the export could not reach the UI thread.");
}

void OutputService::outputFileEnd() {
  if (!current_) return;
  // No render callback may store into a cache after it was emptied. The export's task waited
  // for them before it posted this end: nothing is left to wait for on the UI thread.
  worker_.waitAllTasks();
  current_->flushSource();
  caches_.clear();
  progressTimer_.clear();
  if (timerWatched_) {
    if (System::UiBridge* bridge = System::uiBridge())
      bridge->unregisterWaitHandle(progressTimer_.descriptor());
    timerWatched_ = false;
  }
  ExportUi& ui = exportUi();
  ui.setStatus({}, {}, 0.0f);
  ui.enableMenus(true);
  if (std::exchange(closeAtEnd_, false)) ui.closeWindow();

  const bool completed = logEnd(*current_);
  if (completed && current_->notify())
    ui.showNotice("Velumo Kivrun2", message("ファイル出力が完了しました"));
  current_.reset();
  // The export's frames and buffers went with it: their memory goes back to the system.
  System::trimHeap(System::HeapTop::GiveBack);
  if (endListener_) endListener_(completed);
}

void OutputService::confirmAbort() {
  // One question at a time: a close while it is open waits for its answer.
  if (!current_ || current_->isAborted() || asking_) return;
  System::stopPreviewPlayer();
  ExportUi& ui = exportUi();
  bool stop = false;
  {
    asking_ = true;
    const struct Asked {
      bool& asking;
      ~Asked() { asking = false; }
    } asked{asking_};
    stop = ui.confirm(message("ファイル出力を中断しますか？"), "Velumo Kivrun2");
  }
  const bool closeAsked = std::exchange(closeWhileAsking_, false);
  if (!stop || !current_) {
    // The window's close that came while the question was open is made again now: with the
    // export going on it asks its own question, with the export over it closes as any close.
    if (closeAsked) ui.closeWindow();
    return;
  }
  // The frames in flight are given up at once; the export ends on its thread.
  current_->setAbort(OutputFile::Abort::KeepWritten);
  if (closeAsked) {
    System::Log::info("Plugin::OutputService::confirmAbort",
                      "the window closes once the export's stop has ended.");
    closeAtEnd_ = true;
  }
  if (current_->abortKind() == OutputFile::Abort::KeepWritten)
    System::Log::info("Plugin::OutputService::confirmAbort",
                      "export file stop : the frames in flight are given up; the file ends "
                      "with the frames written so far.");
  updateProgress();
}

void OutputService::closeRequested() {
  if (asking_) {
    if (!closeWhileAsking_)
      System::Log::info("Plugin::OutputService::closeRequested",
                        "the window's close waits for the answer to the export's stop.");
    closeWhileAsking_ = true;
    return;
  }
  if (current_ && current_->abortKind() == OutputFile::Abort::KeepWritten) {
    if (!closeAtEnd_)
      System::Log::info("Plugin::OutputService::closeRequested",
                        "the window closes once the export's stop has ended.");
    closeAtEnd_ = true;
    return;
  }
  confirmAbort();
}

void OutputService::updateProgress() {
  if (!current_) return;
  // The footer translates the text.
  const bool stopping = current_->abortKind() == OutputFile::Abort::KeepWritten;
  exportUi().setStatus(stopping ? "ファイル出力を中断しています" : "ファイル出力中",
                       current_->progressText(monotonicMilliseconds()),
                       current_->progressFraction());
}

}  // namespace Plugin
