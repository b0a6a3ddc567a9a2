#pragma once
// Where every tool window stands in a fresh home, before velumo2.ini keeps a layout: the
// media explorer over the scene list in a left column, the preview over the timeline (and the
// text and time-control windows beside it) in the middle, and the object list over the
// object setting window (and the colour window below it) in a right column. Fractions of the
// docking area, as every window keeps its placement.
//
// The right column takes a quarter of the width: at the main window's first size, 1280
// pixels, the object setting window is then wide enough for a number row's two values side
// by side in the style's fonts.
#include "ui/window_client.h"

namespace Window::DefaultLayout {

inline constexpr float kLeftColumnEnd = 0.2f;
inline constexpr float kRightColumnStart = 0.75f;
// Where the timeline and the windows beside it meet.
inline constexpr float kTimelineEnd = 0.5f;
// Where the preview ends and the timeline begins.
inline constexpr float kUpperRowEnd = 0.7f;
// Where the object list ends and the object setting window begins.
inline constexpr float kObjectListEnd = 0.3f;

inline constexpr WindowClient::Placement kExplorer{0.0f, 0.0f, kLeftColumnEnd, kUpperRowEnd,
                                                   WindowClient::kLeft, true};
inline constexpr WindowClient::Placement kSceneList{0.0f, kUpperRowEnd, kLeftColumnEnd, 1.0f,
                                                    WindowClient::kLeft, true};
inline constexpr WindowClient::Placement kPreview{kLeftColumnEnd, 0.0f, kRightColumnStart,
                                                  kUpperRowEnd, WindowClient::kTop, true};
inline constexpr WindowClient::Placement kTimeline{kLeftColumnEnd, kUpperRowEnd, kTimelineEnd,
                                                   1.0f, WindowClient::kBottom, true};
// The text and time-control windows share the place beside the timeline; both start hidden.
inline constexpr WindowClient::Placement kBesideTimeline{
    kTimelineEnd, kUpperRowEnd, kRightColumnStart, 1.0f, WindowClient::kBottom, false};
inline constexpr WindowClient::Placement kObjectList{kRightColumnStart, 0.0f, 1.0f,
                                                     kObjectListEnd, WindowClient::kRight, true};
inline constexpr WindowClient::Placement kSetting{kRightColumnStart, kObjectListEnd, 1.0f,
                                                  kUpperRowEnd, WindowClient::kRight, true};
inline constexpr WindowClient::Placement kColour{kRightColumnStart, kUpperRowEnd, 1.0f, 1.0f,
                                                 WindowClient::kRight, false};
// The log, hidden until the user places it, over the whole width below.
inline constexpr WindowClient::Placement kLog{0.0f, kUpperRowEnd, 1.0f, 1.0f,
                                              WindowClient::kCentre, false};

}  // namespace Window::DefaultLayout
