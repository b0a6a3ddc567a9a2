#pragma once
// Where a lower layer needs a higher one, it declares one small interface and the program
// installs the implementation here, in app/, for as long as the implementation lives:
//   System::UiBridge      the core's way to the windows (message boxes, wait handles,
//                         clipboard, the preview player)     Window::QtUiBridge
//   Effect::EditAccess    the effect framework's way to the edit model: the edit commands,
//                         preset colours, legacy tracks, scenes and the media inputs' edits
//                                                            Edit::EditModelAccess
//   Effect::RenderAccess  the effects' draws into the frame, group audio gains, views and
//                         matrices for the preview's handles, mask images, fonts and figures
//                                                            Render::EffectRenderAccess
//   Effect::MediaAccess   the media inputs' files and the dropped-file checks
//                                                            Plugin::InputServiceMediaAccess
//   Edit::RenderSwitches  the preview's view switches        Render::RenderVideoWorker
//   Resource::TransitionFilters  the wipes' clipping and blur
//                                                            Effect::BuiltinTransitionFilters
//   Edit::EditUi          the edit model's questions and the setting window's refresh
//                                                            Component::SettingEditUi
//   Effect::SettingWindowAccess  the object setting window's rows and their hover actions,
//                         the rows' preset menus, and the edit model and the setting window
//                         for the preview's handles
//                                                            Component::EffectSettingWindowAccess
//   Component::SettingSubWindows  the colour and time-control windows for the rows
//                                                            App::SettingSubWindowsForward
//   Window::TimelineAccess  the timeline's frame range and pointer for the edit UI
//                                                            Component::TimelineWindowAccess
// Interfaces whose implementations come with later parts keep their headless defaults until
// then; the README's "Layers and seams" table lists every one of them.

namespace App {

// Installs `implementation` through `install` and removes it (install(nullptr)) at the end
// of the scope.
template <class Interface>
class ScopedInstall {
 public:
  using Installer = void (*)(Interface*);
  ScopedInstall(Installer install, Interface* implementation) : install_(install) {
    install_(implementation);
  }
  ScopedInstall(const ScopedInstall&) = delete;
  ScopedInstall& operator=(const ScopedInstall&) = delete;
  ~ScopedInstall() { install_(nullptr); }

 private:
  Installer install_;
};

}  // namespace App
