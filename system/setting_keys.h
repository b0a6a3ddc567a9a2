#pragma once
// The keys of the settings files that the program reads, in one place: every reader names
// its key through these constants, and the lists below let a check of the installed files
// see every key the program will ask for. The style's brush colours are listed with the
// brushes themselves (ui/style_brush_list.h).
#include <array>
#include <string_view>

namespace Setting::Keys {

// system.conf [Config]
namespace Config {
inline constexpr const char* MainThreadPriority = "MainThreadPriority";
inline constexpr const char* WorkerThreadPriority = "WorkerThreadPriority";
inline constexpr const char* PixelFormat = "PixelFormat";
inline constexpr const char* MaskFormat = "MaskFormat";
inline constexpr const char* TemporaryImageCacheSize = "TemporaryImageCacheSize";
inline constexpr const char* PreviewZoom = "PreviewZoom";
// The memory bounds of a run of a project's code and of an installed script, in megabytes.
inline constexpr const char* ScriptMemoryLimit = "ScriptMemoryLimit";
inline constexpr const char* InstalledScriptMemoryLimit = "InstalledScriptMemoryLimit";
inline constexpr std::array<std::string_view, 8> all{
    MainThreadPriority, WorkerThreadPriority, PixelFormat, MaskFormat, TemporaryImageCacheSize,
    PreviewZoom, ScriptMemoryLimit, InstalledScriptMemoryLimit};
}  // namespace Config

// style.conf [Layout]
namespace Layout {
inline constexpr const char* ExplorerWindowNum = "ExplorerWindowNum";
inline constexpr const char* TimeGaugeHeight = "TimeGaugeHeight";
inline constexpr const char* LayerHeaderWidth = "LayerHeaderWidth";
inline constexpr const char* LayerHeight = "LayerHeight";
inline constexpr const char* SettingItemHeight = "SettingItemHeight";
inline constexpr const char* SettingItemMarginWidth = "SettingItemMarginWidth";
inline constexpr const char* SettingItemHeaderWidth = "SettingItemHeaderWidth";
inline constexpr const char* SettingHeaderHeight = "SettingHeaderHeight";
inline constexpr const char* PlayerControlHeight = "PlayerControlHeight";
inline constexpr const char* ScrollBarSize = "ScrollBarSize";
inline constexpr const char* FooterHeight = "FooterHeight";
inline constexpr const char* WindowSeparatorSize = "WindowSeparatorSize";
inline constexpr const char* ExplorerHeaderHeight = "ExplorerHeaderHeight";
inline constexpr const char* TitleHeaderHeight = "TitleHeaderHeight";
inline constexpr const char* ListItemHeight = "ListItemHeight";
inline constexpr std::array<std::string_view, 15> all{
    ExplorerWindowNum,  TimeGaugeHeight,     LayerHeaderWidth,       LayerHeight,
    SettingItemHeight,  SettingItemMarginWidth, SettingItemHeaderWidth, SettingHeaderHeight,
    PlayerControlHeight, ScrollBarSize,      FooterHeight,           WindowSeparatorSize,
    ExplorerHeaderHeight, TitleHeaderHeight, ListItemHeight};
}  // namespace Layout

// style.conf [Font]: the default family and the text styles of the drawing resources, in
// the order of their indexes (none for the small control text, which is derived).
namespace Font {
inline constexpr const char* DefaultFamily = "DefaultFamily";
inline constexpr const char* Control = "Control";
inline constexpr const char* EditControl = "EditControl";
inline constexpr const char* LayerObject = "LayerObject";
inline constexpr const char* PreviewTime = "PreviewTime";
inline constexpr const char* TimeGauge = "TimeGauge";
inline constexpr const char* Footer = "Footer";
inline constexpr const char* TextEdit = "TextEdit";
inline constexpr const char* Log = "Log";
inline constexpr std::array<const char*, 9> textStyles{
    Control, nullptr, EditControl, LayerObject, PreviewTime, TimeGauge, Footer, TextEdit, Log};
inline constexpr std::array<std::string_view, 9> all{
    DefaultFamily, Control, EditControl, LayerObject, PreviewTime, TimeGauge, Footer, TextEdit,
    Log};
}  // namespace Font

// style.conf [Format]
namespace Format {
inline constexpr const char* FooterLeft = "FooterLeft";
inline constexpr const char* FooterRight = "FooterRight";
inline constexpr std::array<std::string_view, 2> all{FooterLeft, FooterRight};
}  // namespace Format

// style.conf [Color] keys read outside the brush list (by the effects' handles and the
// renderer), and the key of the two footer progress brushes.
namespace Color {
inline constexpr const char* FooterProgress = "FooterProgress";
inline constexpr const char* Anchor = "Anchor";
inline constexpr const char* CenterGroup = "CenterGroup";
inline constexpr const char* ClippingObjectMask = "ClippingObjectMask";
inline constexpr const char* AnchorIn = "AnchorIn";  // lines of a script's first handle group
inline constexpr const char* AnchorOut = "AnchorOut";  // and of its second
inline constexpr std::array<std::string_view, 5> all{Anchor, CenterGroup, ClippingObjectMask,
                                                     AnchorIn, AnchorOut};
}  // namespace Color

// effect.conf: the table of old movement numbers.
namespace Effect {
inline constexpr const char* TrackModeSection = "OldScript.trackmode";
inline constexpr const char* SingleSection = "SingleSection";
}  // namespace Effect

}  // namespace Setting::Keys
