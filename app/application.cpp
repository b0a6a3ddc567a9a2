#include "app/application.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/exit_call_end.h"
#include "app/quit_bound.h"
#include "app/quit_signals.h"
#include "app/scoped_install.h"
#include "app/setting_sub_windows_forward.h"
#include "app/start_ready.h"
#include "builtin/builtin_catalogue.h"
#include "builtin/filter/builtin_transition_filters.h"
#include "builtin/input/input_file_filters.h"
#include "edit/edit_model_access.h"
#include "edit/edit_service.h"
#include "edit/edit_ui.h"
#include "edit/project_session.h"
#include "edit/file_history.h"
#include "edit/resume_file.h"
#include "edit/language_refresh.h"
#include "edit/render_switches.h"
#include "edit/scene_size_limit.h"
#include "edit/selection_input.h"
#include "edit/undo_service.h"
#include "effect/edit_access.h"
#include "effect/effect_service.h"
#include "effect/setting_window_access.h"
#include "gpu/device_scene_limit.h"
#include "gpu/direct3d_service.h"
#include "gpu/draw2d/direct2d_service.h"
#include "gpu/resource/resource_service.h"
#include "main_window/explorer/explorer_component.h"
#include "main_window/lists/object_list_component.h"
#include "main_window/lists/scene_list_component.h"
#include "main_window/log/log_component.h"
#include "main_window/preview/preview_edit_component.h"
#include "main_window/status/status_component.h"
#include "main_window/timeline/edit_component.h"
#include "main_window/timeline/timeline_window_access.h"
#include "media/image/image_service.h"
#include "media/input/input_service.h"
#include "media/input/input_service_seams.h"
#include "menu/main_menu.h"
#include "output/export_ui.h"
#include "output/output_service.h"
#include "render/cache_service.h"
#include "render/cache_transition_pictures.h"
#include "render/effect_render_access.h"
#include "render/preview_work_access.h"
#include "render/render_service.h"
#include "render/xaudio2_service.h"
#include "script/engine_lock.h"
#include "script/script_confinement.h"
#include "script/script_effect_host.h"
#include "script/script_service.h"
#include "setting_window/color/color_setting_component.h"
#include "setting_window/text/effect_text_setting_component.h"
#include "setting_window/time_control/effect_time_setting_component.h"
#include "setting_window/window/effect_setting_window_access.h"
#include "setting_window/window/setting_component.h"
#include "setting_window/window/setting_edit_ui.h"
#include "system/crash_keep.h"
#include "system/dialog.h"
#include "system/end_fence.h"
#include "system/event_service.h"
#include "system/file.h"
#include "system/format.h"
#include "system/log.h"
#include "system/object_run_budget.h"
#include "system/pipe.h"
#include "system/logger.h"
#include "system/process.h"
#include "system/quit_deadline.h"
#include "system/service_holder.h"
#include "system/setting_keys.h"
#include "system/setting_service.h"
#include "system/standard_error_writer.h"
#include "system/translate_service.h"
#include "ui/drawing_threads.h"
#include "ui/keyboard_shortcut.h"
#include "ui/mouse_selection_input.h"
#include "ui/popup_choice_menu.h"
#include "ui/qt_edit_ui.h"
#include "ui/qt_export_ui.h"
#include "ui/qt_ui_bridge.h"
#include "ui/timeline_access.h"
#include "ui/window_footer.h"
#include "ui/window_mouse.h"
#include "ui/window_service.h"

namespace App {
namespace {

// The status of a start or a shut-down that failed, and of an end whose exit could not save
// the user's work where it was asked to go.
constexpr int kFailedStatus = 1;

// How many media explorers style.conf's [Layout] ExplorerWindowNum asks for: 1 when the
// key is missing or unreadable, and never more than a window can hold.
int32_t explorerWindowCount() {
  constexpr int32_t kMostExplorers = 16;
  try {
    const int32_t wanted =
        Setting::SettingService::instance()
            ->layout.findValue(Setting::Keys::Layout::ExplorerWindowNum)
            .toInt(1);
    return std::clamp(wanted, 0, kMostExplorers);
  } catch (const std::exception& failure) {
    System::Log::warn("App::acquireServices", "ExplorerWindowNum not read.\n%s",
                      failure.what());
    return 1;
  }
}

// Acquires the services in their fixed creation order. A throw leaves the ones acquired so
// far in the stack, which the caller releases in reverse order.
void acquireServices(System::ServiceStack& services, SettingSubWindowsForward& subWindows,
                     QuitBound& quitBound) {
  services.acquire<Setting::SettingService>();
  System::Process::SetThreadPriority(Setting::Keys::Config::MainThreadPriority);
  services.acquire<System::Logger>();
  // The last line of an orderly end, once every service after the log is gone: how long after
  // the quit that was, by the program's own clock.
  services.onRelease([&quitBound] {
    if (quitBound.armed())
      System::Log::info("App::QuitBound", "the orderly end released the services %lld ms after "
                        "the quit", static_cast<long long>(quitBound.sinceQuit().count()));
  });
  services.acquire<Translate::TranslateService>();
  // Still images are read and written through the image service.
  services.acquire<Media::ImageService>();
  // The graphics services: 2-D drawing and fonts, then the device. A machine without the
  // device's requirements ends the start here with the device's message.
  services.acquire<Media::Direct2DService>();
  services.acquire<Media::Direct3DService>();
  // The preview's sound output: it opens the sound system only when playback first starts.
  services.acquire<Media::XAudio2Service>();
  services.acquire<Resource::ResourceService>();
  services.acquire<Event::EventService>();
  // The shortcuts exist before the window's menus register theirs.
  services.acquire<Window::Shortcut>();
  // The input dispatcher comes before the window whose input it routes.
  services.acquire<Window::WindowMouseService>();
  services.acquire<Window::WindowService>();
  Window::WindowService::instance()->footer().setStatusText("Initializing...");
  // The media readers, then the picture and sound caches that read through them.
  services.acquire<Plugin::InputService>();
  // The export writers, built in and from the plug-in folder.
  services.acquire<Plugin::OutputService>();
  // The script engines; an engine that cannot be built is reported and left out.
  services.acquire<Plugin::ScriptService>();
  Plugin::registerScriptPlugins(*Plugin::ScriptService::instance());
  services.acquire<Cache::CacheService>();
  services.acquire<Effect::EffectService>();
  services.acquire<Undo::UndoService>();
  services.acquire<Edit::EditService>();
  // A forced end backs its project up while it lives.
  quitBound.watchProject(Edit::EditService::instance());
  services.onRelease([&quitBound] { quitBound.watchProject(nullptr); });
  // A language change ends by having every window draw its texts again.
  services.acquire<Edit::LanguageRefresh>();
  services.acquire<Render::RenderService>();
  // The main window's components: the timeline first, then the status bar, which fills the
  // footer and the caption.
  auto timeline = std::make_shared<Component::EditComponent>();
  services.onRelease([timeline]() mutable { timeline.reset(); });
  auto status = std::make_shared<Component::StatusComponent>();
  services.onRelease([status]() mutable { status.reset(); });
  // The object setting window, reached through its instance by the rows, the preview's
  // handles and the closing of edit scopes.
  auto settingWindow = std::make_shared<Component::SettingComponent>();
  services.onRelease([settingWindow]() mutable { settingWindow.reset(); });
  // The colour window, opened by the colour rows and refreshed by closing edit scopes.
  auto colorWindow = std::make_shared<Component::EffectColorSettingComponent>();
  subWindows.colour = colorWindow.get();
  services.onRelease([colorWindow, &subWindows]() mutable {
    subWindows.colour = nullptr;
    colorWindow.reset();
  });
  // The tool windows, each docked where its placement puts it; the log window is hidden
  // unless the saved placement shows it.
  services.acquire<Component::PreviewEditComponent>();
  // The text window, hidden until shown from the Display menu or by a focused text object.
  auto textWindow = std::make_shared<Component::EffectTextSettingComponent>();
  services.onRelease([textWindow]() mutable { textWindow.reset(); });
  // The time-control window, reached by the number rows' icons, the movement command and
  // the closing of edit scopes.
  auto timeWindow = std::make_shared<Component::EffectTimeSettingComponent>();
  subWindows.timeControl = timeWindow.get();
  services.onRelease([timeWindow, &subWindows]() mutable {
    subWindows.timeControl = nullptr;
    timeWindow.reset();
  });
  services.acquire<Component::SceneListComponent>();
  services.acquire<Component::ObjectListComponent>();
  // The media explorers, as many as style.conf's layout asks for.
  const int32_t explorers = explorerWindowCount();
  for (int32_t index = 0; index < explorers; ++index) {
    auto explorer = std::make_shared<Component::ExplorerComponent>(index);
    services.onRelease([explorer]() mutable { explorer.reset(); });
  }
  auto log = std::make_shared<Component::LogComponent>();
  services.onRelease([log]() mutable { log.reset(); });
  // The menu bar's contents last: their commands reach every service above.
  services.acquire<Menu::MainMenu>();
  // The window was shown before its tool windows existed: they are placed and drawn now.
  Window::WindowService::instance()->updateLayout();
}

// Shows a failure of the start or the shut-down once everything is released. A box that
// cannot be shown is logged: the program ends normally all the same.
int endWithException(System::ServiceStack& services, const std::exception& exception) {
  services.releaseAll();
  try {
    Dialog::showException(exception);
  } catch (const std::exception& failure) {
    System::Log::error("App::run", "exception not shown.\n%s", failure.what());
  }
  // Whoever started the program learns that it failed.
  return kFailedStatus;
}

// The toolkit's own messages (a lost display's "The X11 connection broke", its plug-ins'
// warnings) go to standard error through the program's writer, as the program's lines do:
// the toolkit's default handler writes them itself, and a standard error nobody reads held
// the window's thread in that write, before the end that keeps the work could begin.
void toolkitMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  try {
    std::string line = message.toStdString();
    line += '\n';
    // A fatal message is followed by the toolkit's abort: said at once, within a bound.
    if (type == QtFatalMsg) System::StandardErrorWriter::writeNow(line);
    else (void)System::StandardErrorWriter::take(std::move(line));
  } catch (const std::exception&) {
    // No memory for the line's copy: the message is dropped, nothing waits.
  }
}

// A line of the end for whoever started the program: through the program's own writer, given
// a moment, so that a standard error nobody reads never holds the end (the log has it too).
void sayAtTheEnd(std::string line) {
  (void)System::StandardErrorWriter::take(std::move(line));
  (void)System::StandardErrorWriter::flush(std::chrono::milliseconds(500), true);
}

// What keepUnsavedWork did with the user's work.
enum class Kept { NothingToKeep, InABackup, InTheFileItCameFrom, Nowhere, ByAnotherEnd };

// The user's work that the end would otherwise lose: unsaved edits the user did not agree to
// discard (the quit came by a signal: a logout, a shut-down, a closed terminal; or the display
// went), or that the exit could not write to the resume file, go to a recovery backup that the
// next start offers. Whoever started the program is told where, on standard error as well as
// in the log, or where it was tried and why no place took it.
Kept keepUnsavedWork(QuitBound& quitBound, bool discardAgreed) {
  Edit::EditService* edit = Edit::EditService::instance();
  const Undo::UndoService* undo = Undo::UndoService::instance();
  // Nothing left that a crash during the rest of the end would have to keep.
  if (!edit || !undo || !undo->modified()) {
    System::CrashKeep::drop();
    return Kept::NothingToKeep;
  }
  Edit::ProjectSession& session = edit->projectSession();
  if (session.exceptionExit || (discardAgreed && !session.exitSaveFailed)) {
    System::CrashKeep::drop();
    return Kept::NothingToKeep;
  }
  // Under way before the claim: a forced end that finds the claim taken waits for the write.
  const System::UserWorkSave saving;
  // The forced end (or the end of an exit() call on another thread) keeps it.
  if (!quitBound.claimKeeping()) return Kept::ByAnotherEnd;
  // A project the exit's save found too large fits in no other file either: that write took
  // its time to fail, and is not tried again anywhere.
  if (session.exitSaveTooLarge.load()) {
    quitBound.keepingDone(false);
    System::Log::error("App::run", "no recovery backup: the project is too large to be written");
    // Opened from a file and not edited since: that file, left as it was, holds the work.
    if (const std::string file = session.fileHoldingTheWork(); !file.empty()) {
      System::CrashKeep::drop();
      const bool resumed = Edit::isSameFile(file, Edit::getResumeFilePath());
      sayAtTheEnd(System::formatString(
          resumed ? "velumo2: the resume file could not be written again: the project is too "
                    "large to be written; it was left as it was and holds the work: %s\n"
                  : "velumo2: the project is too large to be written; it was not changed since "
                    "it was opened, and the work is still in %s\n",
          file.c_str()));
      return Kept::InTheFileItCameFrom;
    }
    sayAtTheEnd(System::formatString(
        "velumo2: the unsaved work could not be kept: the project is too large to be "
        "written%s%s\n", session.lastSaveFailure.empty() ? "" : ": ",
        session.lastSaveFailure.c_str()));
    return Kept::Nowhere;
  }
  const Edit::RecoveryBackupResult kept =
      Edit::saveRecoveryBackupAnywhere(edit->project, "QuitBackup", "App::run");
  quitBound.keepingDone(!kept.path.empty());
  if (kept.path.empty()) {
    sayAtTheEnd(System::formatString(
        "velumo2: the unsaved work could not be kept anywhere. Tried: %s\n",
        kept.refusalText().c_str()));
    return Kept::Nowhere;
  }
  System::CrashKeep::drop();
  if (session.exitSaveFailed)
    sayAtTheEnd(System::formatString("velumo2: the resume file could not be written%s%s\n",
                                     session.lastSaveFailure.empty() ? "" : ": ",
                                     session.lastSaveFailure.c_str()));
  sayAtTheEnd(System::formatString("velumo2: the unsaved work was kept in %s\n",
                                   kept.path.c_str()));
  return Kept::InABackup;
}

// Writes velumo2.ini and the recent files now, once the user's work is kept. The release
// writes them again only if they changed since.
void writeSettingsAndHistory() {
  if (!Setting::writeSettingsNow())
    System::Log::error("App::run", "the settings could not be written");
  if (Edit::EditService* edit = Edit::EditService::instance())
    edit->projectSession().projectHistory.save();
  System::Log::info("App::run", "the settings and the recent files are written");
}

// The first step of every end, before it writes anything: the threads that draw are asked to
// stop, without waiting for them (a call in the graphics driver or in a library ends when it
// ends), and the fence is raised around them: a fault or an abort on one of them from now on
// stops that thread instead of the program, so that the end still keeps the work. On the UI
// thread, a running export gives its frames in flight up and ends between two frames; any
// thread stops the script runs at their next step.
void fenceTheDrawing(std::thread::id uiThread) {
  System::EndFence::raise();
  Plugin::ScriptRunBudget::stopAllRuns();
  if (std::this_thread::get_id() != uiThread) return;
  if (Plugin::OutputService* outputs = Plugin::OutputService::instance())
    if (const std::shared_ptr<Plugin::OutputFile> file = outputs->currentOutputFile())
      file->setAbort(Plugin::OutputFile::Abort::Drop);
}

// The end that an exit() the program did not call brings (the display went): what a quit
// signal's end keeps, kept on the thread that called exit(), without the event loop, the
// windows or the render threads, any of which may be what failed. The quit bound bounds it.
// The status is the one exit() was given, or a failure's when the work could be kept nowhere.
int endAtAnExitCall(QuitBound& quitBound, bool discardAgreed, bool shutDownBegan,
                    std::thread::id uiThread, int status) {
  quitBound.arm();
  fenceTheDrawing(uiThread);
  // Where the orderly end began, it noted the work as the quit found it.
  if (const Undo::UndoService* undo = Undo::UndoService::instance(); undo && !shutDownBegan)
    quitBound.noteUnsavedWork(undo->modified());
  // The work first, before the end writes anything else (its log lines among them).
  quitBound.enterStep("the end of an exit() call: keeping the unsaved work");
  // Only the UI thread changes the project; another thread reads it under the edit lock,
  // which a stuck edit may hold: then nothing half-changed is kept.
  Kept kept = Kept::NothingToKeep;
  Edit::EditService* edit = Edit::EditService::instance();
  bool heldByAnEdit = false;
  if (std::this_thread::get_id() == uiThread) {
    kept = keepUnsavedWork(quitBound, discardAgreed);
  } else if (edit) {
    const auto read = edit->tryLockRead(QuitBound::kLockWait);
    if (read.owns_lock()) kept = keepUnsavedWork(quitBound, discardAgreed);
    else heldByAnEdit = true;
  }
  System::Log::error("App::run",
                     "the program is ended by an exit() it did not call (status %d), as when "
                     "the display goes",
                     status);
  if (heldByAnEdit) System::Log::error("App::run", "no recovery backup: an edit held the project");
  quitBound.enterStep("the end of an exit() call: writing the settings");
  writeSettingsAndHistory();
  quitBound.enterStep("the end of an exit() call: ending the commands");
  endCommands();
  // An export's threads are not waited for: the file they were writing would stay beside
  // its target until the next start.
  quitBound.enterStep("the end of an exit() call: removing unfinished exports");
  System::SafeFileWriter::removeOwnListedTemporaries();
  System::Log::info("App::run", "the end of the exit() call is done %lld ms after it",
                    static_cast<long long>(quitBound.sinceQuit().count()));
  return kept == Kept::Nowhere && status == 0 ? kFailedStatus : status;
}

}  // namespace

int run(int argc, char** argv) {
  // Made first and ended last: it bounds all of the end that follows a quit, down to the
  // application object's.
  QuitBound quitBound;
  // A crash writes the copy of the unsaved work that the edits left ready (edit/crash_copy.h)
  // where the next start offers it.
  System::CrashKeep::install();
  qInstallMessageHandler(toolkitMessage);
  QApplication application(argc, argv);
  // Drawing never starts a thread later, when a script may have taken every descriptor.
  Window::keepDrawingThreads();
  Window::QtUiBridge bridge;
  const ScopedInstall<System::UiBridge> bridgeInstall(System::setUiBridge, &bridge);
  // The edit model's confirmations (discarding unsaved work) ask with a message box; the
  // closing edit scopes refresh the object setting window through it.
  Component::SettingEditUi editUi;
  const ScopedInstall<Edit::EditUi> editUiInstall(Edit::setEditUi, &editUi);
  // Set once the user agreed to close the window with its unsaved work.
  bool discardAgreed = false;
  // Its frame range and its pointer over the timeline's rows are the timeline window's.
  Component::TimelineWindowAccess timelineAccess;
  const ScopedInstall<Window::TimelineAccess> timelineAccessInstall(
      Window::TimelineAccess::install, &timelineAccess);
  // Clicks that select objects hold the input capture while Ctrl is down; the window's input
  // dispatcher keeps it (it asks the dispatcher once that exists).
  Window::MouseSelectionInput selectionInput;
  const ScopedInstall<Edit::SelectionInput> selectionInputInstall(Edit::setSelectionInput,
                                                                   &selectionInput);
  Window::QtExportUi exportUi;
  const ScopedInstall<Plugin::ExportUi> exportUiInstall(Plugin::setExportUi, &exportUi);
  QuitSignals quitSignals(quitBound);
  // A write into a pipe whose reader has gone (a command an installed script started, a
  // plug-in helper, a named pipe) fails with its error instead of ending the program.
  System::ignoreBrokenPipeSignal();
  // Logs when the window is ready; with its option the program ends there (benchmarks).
  StartReady startReady(StartReady::quitOptionGiven(argc, argv));

  // The rows reach the colour and time-control windows through one forwarding object; each
  // window fills its part when it is made.
  SettingSubWindowsForward subWindows;
  const ScopedInstall<Component::SettingSubWindows> subWindowsInstall(
      Component::SettingSubWindows::install, &subWindows);
  System::ServiceStack services;
  // Once the services exist, an exit() the program does not call ends it as a quit does.
  // Gone before the services are released in order.
  bool shutDownBegan = false;
  std::optional<ExitCallEnd> exitCallEnd;
  // The effect and alias menu entries run the edit commands, the mask items find scenes and
  // the media inputs' edits (object lengths, undo records) go through the edit model while
  // the edit service lives.
  std::optional<Edit::EditModelAccess> editAccess;
  std::optional<ScopedInstall<Effect::EditAccess>> editAccessInstall;
  // The effects' items make their rows in the object setting window's blocks, the media
  // inputs show their file's information while the pointer rests on its row, a row's preset
  // button offers its choices in a context menu, and the preview's handles ask the edit
  // model and the object setting window (each answer checks that its service or window
  // exists, so it is installed before they are made).
  Window::PopupChoiceMenu choiceMenu;
  Component::EffectSettingWindowAccess settingWindowAccess(choiceMenu);
  const ScopedInstall<Effect::SettingWindowAccess> settingWindowAccessInstall(
      Effect::setSettingWindowAccess, &settingWindowAccess);
  // The preview's view switches of the edit commands are the render engine's settings.
  std::optional<ScopedInstall<Edit::RenderSwitches>> renderSwitchesInstall;
  // The project loader refuses a scene that the graphics device cannot draw, once the device
  // is open: its pictures may take at most the machine's memory.
  std::optional<Media::DeviceSceneLimit> sceneLimit;
  std::optional<ScopedInstall<const Edit::SceneSizeLimit>> sceneLimitInstall;
  // The effects draw, mix group audio, measure the preview's handles, fetch mask images and
  // list fonts and figures through the render engine and the drawing layer's resources;
  // installed before the effects are made, it answers from the services once they exist.
  Render::EffectRenderAccess renderAccess;
  const ScopedInstall<Effect::RenderAccess> renderAccessInstall(Effect::setRenderAccess,
                                                                &renderAccess);
  // An edit that waits for the edit lock gives up the preview's frame or sound in progress.
  Render::PreviewWorkAccess previewWork;
  const ScopedInstall<System::PreviewWork> previewWorkInstall(System::setPreviewWork,
                                                              &previewWork);
  // The PNG wipes' pictures come from the picture cache.
  Render::CacheTransitionPictures transitionPictures;
  const ScopedInstall<Resource::TransitionPictures> transitionPicturesInstall(
      Resource::setTransitionPictures, &transitionPictures);
  // The media inputs and the dropped-file checks ask the input service once it exists.
  std::optional<Plugin::InputServiceMediaAccess> mediaAccess;
  std::optional<ScopedInstall<const Effect::MediaAccess>> mediaAccessInstall;
  // The wipes clip and blur through the built-in filters once the registry holds them.
  Effect::BuiltinTransitionFilters transitionFilters;
  std::optional<ScopedInstall<Resource::TransitionFilters>> transitionFiltersInstall;
  // The script effects' headers are read into items as the registry registers the scripts;
  // the host finds the script engines once their service exists.
  Plugin::ScriptEffectHost scriptHost;
  const ScopedInstall<Effect::ScriptHost> scriptHostInstall(Effect::setScriptHost, &scriptHost);
  // This thread runs the window: it waits for a script engine that another thread's run
  // holds only briefly, and a script it then cannot run fails as a failed script does.
  Plugin::EngineLock::setThreadWaitBound(Plugin::EngineLock::kInteractiveWait);
  // And the project code it runs itself (an edit that takes a movement script's value, a
  // text's length) has as short a time: what a run cut short would have given is taken from
  // elsewhere, or measured on another thread.
  System::ObjectRunBudget::setThreadLimit(System::ObjectRunBudget::kInteractiveRun);
  // The registry registers the built-in effects and movements when it starts.
  Effect::EffectService::setCatalogue(Effect::builtinCatalogue());
  try {
    acquireServices(services, subWindows, quitBound);
    exitCallEnd.emplace(
        [&quitBound, &discardAgreed, &shutDownBegan, ui = std::this_thread::get_id()](int status) {
          return endAtAnExitCall(quitBound, discardAgreed, shutDownBegan, ui, status);
        });
    Plugin::InputService& inputs = *Plugin::InputService::instance();
    mediaAccessInstall.emplace(Effect::setMediaAccess, &mediaAccess.emplace(inputs));
    Effect::setInputFileFilters(inputs.videoFilter(), inputs.audioFilter(), inputs.imageFilter());
    editAccessInstall.emplace(Effect::setEditAccess,
                              &editAccess.emplace(*Edit::EditService::instance()));
    transitionFiltersInstall.emplace(Resource::setTransitionFilters, &transitionFilters);
    renderSwitchesInstall.emplace(Edit::setRenderSwitches, &Render::RenderService::Get().video());
    // A machine that could not tell its memory bounds nothing by it.
    const int32_t memoryMegabytes = Setting::SettingService::instance()->system.installedMemory;
    sceneLimitInstall.emplace(
        Edit::setSceneSizeLimit,
        &sceneLimit.emplace(memoryMegabytes > 0 ? static_cast<uint64_t>(memoryMegabytes) << 20
                                                : UINT64_MAX));
    // Closing the window asks whether the edit data may be discarded; a refusal keeps it.
    // Once it is answered, the end is bounded.
    Window::WindowService::instance()->setCloseQuery([&quitBound, &discardAgreed] {
      Edit::EditService* edit = Edit::EditService::instance();
      const bool consent = !edit || edit->confirmDiscard();
      if (consent) {
        discardAgreed = true;
        quitBound.arm();
      }
      return consent;
    });
    // The edit service's start listener opens the project the command line names.
    Edit::EditService::instance()->setCommandLine(std::vector<std::string>(argv, argv + argc));
    // The moment the window is ready is logged (and, with the option, ends the program).
    startReady.watch();
    Event::EventService::instance()->startEvent().fire();
    Window::WindowService::instance()->footer().setStatusText("");
  } catch (const std::exception& exception) {
    exitCallEnd.reset();
    return endWithException(services, exception);
  }

  // A quit signal that came while the window did not exist yet (a box of the start was open)
  // only ended that box: the program ends now, in order, instead of running on.
  if (QuitSignals::received() != 0) Window::WindowService::instance()->requestQuit();
  System::Log::info("App::run", "started");
  try {
    Window::WindowService::instance()->processMessage();
  } catch (const std::exception& exception) {
    // The message, a backup of the project, and no resume file from an unsound state. It
    // never throws: the shut-down below always runs.
    Edit::EditService::instance()->applicationException(exception);
  } catch (...) {
    Edit::EditService::instance()->applicationException(
        std::runtime_error("unknown exception."));
  }
  // The end is bounded from here on, whatever ended the loop (a quit signal and the window's
  // close armed the bound already). What a forced end backs up is the project as it is now:
  // the exit event may save it to the resume file, which clears its modified flag.
  quitBound.arm();
  if (const Undo::UndoService* undo = Undo::UndoService::instance())
    quitBound.noteUnsavedWork(undo->modified());
  shutDownBegan = true;
  fenceTheDrawing(std::this_thread::get_id());
  System::Log::info("App::run", "shutting down");

  Kept kept = Kept::NothingToKeep;
  bool exitSaveFailed = false;
  try {
    // The user's work first (the exit event saves the resume file, then a recovery backup
    // keeps what it could not), before anything else the end writes and before the steps a
    // held script run can stop; the settings and the recent files after it, still before
    // those steps: a forced end held there loses none of them (one that comes while the work
    // of a large project is written loses them, not the work).
    quitBound.enterStep("the exit event");
    Event::EventService::instance()->exitEvent().fire();
    quitBound.enterStep("keeping the unsaved work");
    kept = keepUnsavedWork(quitBound, discardAgreed);
    if (Edit::EditService* edit = Edit::EditService::instance())
      exitSaveFailed = edit->projectSession().exitSaveFailed;
    quitBound.enterStep("writing the settings");
    writeSettingsAndHistory();
    // The caches wake whoever waits for them (later requests return at once), then the render
    // threads stop, before anything they use is released. A running export is aborted
    // first: its writer ends its file between two frames.
    quitBound.enterStep("stopping the export");
    if (Plugin::OutputService* outputs = Plugin::OutputService::instance()) outputs->stop();
    // A script still running on a render thread ends at its next step instead of at the end
    // of its time.
    Plugin::ScriptRunBudget::stopAllRuns();
    quitBound.enterStep("stopping the caches");
    if (Cache::CacheService* caches = Cache::CacheService::instance()) caches->stop();
    quitBound.enterStep("stopping the render workers");
    if (Render::RenderService* render = Render::RenderService::instance()) render->stop();
    quitBound.enterStep("releasing the services");
    mediaAccessInstall.reset();
    editAccessInstall.reset();
    transitionFiltersInstall.reset();
    renderSwitchesInstall.reset();
    sceneLimitInstall.reset();
    exitCallEnd.reset();
    services.releaseAll();
    quitBound.enterStep("the last steps of the end");
  } catch (const std::exception& exception) {
    quitBound.enterStep("showing a failure of the shut-down");
    exitCallEnd.reset();
    return endWithException(services, exception);
  }
  // The exit could not write the resume file (the work is in the recovery backup), or the
  // work could be kept nowhere: the status says the end did not go as asked.
  return exitSaveFailed || kept == Kept::Nowhere ? kFailedStatus : 0;
}

}  // namespace App
