/*
 * Turns the frame at the scene's cursor into one PNG or JPEG file. A writer object keeps one
 * integer setting, which registerConfig ties to its config section, and openFile hands the chosen
 * path and a reference to the writer to a new output object. That object's save() gets the frame,
 * claims the target and then encodes, in that order. The setting is read when save() runs, so a
 * change made after openFile still counts, and the writer must outlive the output objects it hands
 * out.
 */
#include "output/still_file_save.h"

#include <algorithm>

#include "media/image/format_guid.h"
#include "media/image/image_service.h"
#include "output/export_ui.h"
#include "system/exception.h"
#include "system/setting_service.h"
#include "system/translate_service.h"

namespace Plugin {
namespace {

// Untranslated texts, passed through translated() at each use. The pop-up and getSettingText share
// them, so both name a choice alike.
constexpr const char* kPngWithAlpha = "PNGファイル(透過付き)";
constexpr const char* kPngWithoutAlpha = "PNGファイル(透過無し)";
constexpr const char* kJpegQuality = "JPEG品質";

std::string translated(std::string_view text) {
  return Translate::translateText(Translate::TranslateService::TextKind::Dialog, text);
}

// Throws when no service exists, so encode can use the reference without a check.
Media::ImageService& imageService() {
  Media::ImageService* service = Media::ImageService::instance();
  if (!service)
    throw System::makeException("Plugin::OutputFile::save", "ImageService not created.");
  return *service;
}

// The file's pixels straight from the rendered image: rows at its pitch, top-down.
void encode(const std::string& path, const Media::ImageBuffer& image,
            const Media::FormatGuid& sourceFormat, Media::FormatGuid container,
            const std::optional<Media::EncoderOption>& option) {
  imageService().saveToFile(path, image.data(), image.width, image.height, image.pitch,
                            sourceFormat, container, option);
}

}  // namespace

// value_ starts at the default, so the writer is usable before registerConfig runs. key is kept as
// a bare pointer and must stay valid as long as the writer; the constructors below pass string
// literals.
StillFileSave::StillFileSave(std::string name, System::Filter filter, const char* key,
                             int32_t defaultValue)
    : OutputPlugin(std::move(name), std::move(filter), {}, kWriterVideo | kWriterSettings),
      value_(defaultValue),
      key_(key),
      default_(defaultValue) {}

// Undoes registerConfig in reverse: the binding saves while the parameter and value_ still exist,
// and section_ goes last, with the other members.
StillFileSave::~StillFileSave() {
  binding_.reset();  // saves the key
  parameter_.reset();
}

void StillFileSave::registerConfig(const std::string& sectionName) {
  // On a repeated call the old binding and parameter must go first, since both were built on the
  // section that is replaced next.
  binding_.reset();
  parameter_.reset();
  section_ = std::make_unique<System::Config::Section>(sectionName);
  parameter_ = std::make_unique<System::Config::Int>(*section_, key_, &value_, default_);
  binding_ = std::make_unique<System::Config::Binding>(*section_,
                                                       Setting::ParameterIni::instance());
  // Loading comes last, when the parameter that leads to value_ is in place.
  binding_->load();
}

// --- PNG ----------------------------------------------------------------------------------

PngFileSave::PngFileSave()
    : StillFileSave("PNGファイル出力", {{"PNG File (*.png)", "*.png"}}, "transparent", 1) {}

// An empty path gives null, and no output object is made.
std::shared_ptr<OutputFile> PngFileSave::openFile() {
  const std::string path = chooseSavePath();
  if (path.empty()) return nullptr;
  return std::make_shared<PngFileSaveFile>(path, *this);
}

void PngFileSave::showSetting() {
  // The list order is the reverse of the stored value: transparent (1) is item 0, opaque (0) is
  // item 1. Choosing item 1 therefore stores 0.
  const int chosen = exportUi().choosePopupItem(
      {translated(kPngWithAlpha), translated(kPngWithoutAlpha)}, transparent() ? 0 : 1);
  // Another result than these two items leaves the setting as it was.
  if (chosen == 0 || chosen == 1) setTransparent(chosen == 0);
}

std::string PngFileSave::getSettingText() {
  return translated(transparent() ? kPngWithAlpha : kPngWithoutAlpha);
}

PngFileSaveFile::PngFileSaveFile(std::string path, const PngFileSave& plugin)
    : OutputFile(std::move(path), false), plugin_(plugin) {}

PngFileSaveFile::PngFileSaveFile(std::string path, const PngFileSave& plugin,
                                 const ExportScene& scene, std::shared_ptr<ExportSource> source,
                                 ExportCaches& caches)
    : OutputFile(std::move(path), false, scene, std::move(source), caches), plugin_(plugin) {}

// The setting is read once, so the frame's format and the format named to the encoder come from
// the same choice.
bool PngFileSaveFile::save() {
  const bool transparent = plugin_.transparent();
  const auto image =
      getVideoFrame(scene().cursorFrame, transparent ? kFrameBgra32 : kFrameBgr24, false);
  // A stop while the frame was made drops the export before the file is touched.
  if (!image || !claimTarget()) return false;
  encode(path(), *image,
         transparent ? Media::ImageFormat::kPixel32bppPbgra : Media::ImageFormat::kPixel32bppBgr,
         Media::ImageFormat::kContainerPng, std::nullopt);
  return true;
}

// --- JPEG ---------------------------------------------------------------------------------

JpgFileSave::JpgFileSave()
    : StillFileSave("JPEGファイル出力", {{"JPEG File (*.jpg;*.jpeg)", "*.jpg;*.jpeg"}},
                    "quality", 90) {}

std::shared_ptr<OutputFile> JpgFileSave::openFile() {
  const std::string path = chooseSavePath();
  if (path.empty()) return nullptr;
  return std::make_shared<JpgFileSaveFile>(path, *this);
}

void JpgFileSave::showSetting() {
  const std::optional<int> chosen = exportUi().askInteger(
      name(), translated(kJpegQuality), quality(), kMinQuality, kMaxQuality);
  // No answer, or one outside the range, keeps the old quality.
  if (chosen && *chosen >= kMinQuality && *chosen <= kMaxQuality) setQuality(*chosen);
}

std::string JpgFileSave::getSettingText() {
  return translated(kJpegQuality) + ":" + std::to_string(quality());
}

JpgFileSaveFile::JpgFileSaveFile(std::string path, const JpgFileSave& plugin)
    : OutputFile(std::move(path), false), plugin_(plugin) {}

JpgFileSaveFile::JpgFileSaveFile(std::string path, const JpgFileSave& plugin,
                                 const ExportScene& scene, std::shared_ptr<ExportSource> source,
                                 ExportCaches& caches)
    : OutputFile(std::move(path), false, scene, std::move(source), caches), plugin_(plugin) {}

// The frame is made before the target is claimed, so a missing frame returns false with the target
// unclaimed. There is one frame format here, as JPEG has no alpha.
bool JpgFileSaveFile::save() {
  const auto image = getVideoFrame(scene().cursorFrame, kFrameBgr24, false);
  if (!image || !claimTarget()) return false;
  // A stored quality outside 1 to 100 (an edited settings file) is brought into range.
  const int32_t quality =
      std::clamp(plugin_.quality(), JpgFileSave::kMinQuality, JpgFileSave::kMaxQuality);
  // The encoder takes a fraction: a stored 90 becomes 0.9, and a stored 250 is first clamped to
  // 100 and becomes 1.0. Dividing by a float matters, since integer division would give 0 for
  // every quality below 100.
  encode(path(), *image, Media::ImageFormat::kPixel32bppBgr, Media::ImageFormat::kContainerJpeg,
         Media::EncoderOption{"ImageQuality", static_cast<float>(quality) / 100.0f});
  return true;
}

}  // namespace Plugin
