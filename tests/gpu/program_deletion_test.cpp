// Shaders (and pictures) deleted on one thread while another thread's context still draws
// and dispatches: that context's next draw and dispatch run with the shaders and pictures
// they bind, whatever it ran last (a pass of its own, or the empty work it does to pick its
// shaders up again). Each sequence runs in a process of its own: a crash in the driver fails
// its test rather than ending the run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <iostream>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "gpu/gpu_test_support.h"
#include "gpu/resource_buffer.h"
#include "gpu/shader/compute_shader.h"
#include "gpu/shader/constant_buffer.h"
#include "gpu/shader/pixel_shader.h"
#include "gpu/shader/shader_binding.h"

namespace {

using TestSupport::GpuTest;
using TestSupport::halfPixel;
using TestSupport::nearHalf;
using TestSupport::Rgba;

std::unique_ptr<Media::PixelShader> solidPixelShader(const std::string& colour) {
  auto shader = std::make_unique<Media::PixelShader>();
  const std::string source =
      "float4 main(float4 position : SV_Position) : SV_Target { return float4(" + colour + "); }\n";
  shader->compile("solid.hlsl", source.c_str(), "main");
  return shader;
}

std::unique_ptr<Media::ComputeShader> solidComputeShader(const std::string& colour) {
  auto shader = std::make_unique<Media::ComputeShader>();
  const std::string source =
      "RWTexture2D<float4> target : register(u0);\n"
      "[numthreads(1, 1, 1)]\n"
      "void main(uint3 id : SV_DispatchThreadID) { target[id.xy] = float4(" + colour + "); }\n";
  shader->compile("solid.hlsl", source.c_str(), "main");
  return shader;
}

// The shader's programs deleted by another thread, through that thread's own context.
template <class Shader>
void deleteOnAnotherThread(std::unique_ptr<Shader> shader) {
  std::thread([moved = std::move(shader)]() mutable { moved.reset(); }).join();
}

// A thread of its own, with its own context all along, that runs what it is given in order;
// `run` waits for each.
class OtherThread {
 public:
  OtherThread() : thread_([this] { loop(); }) {}
  ~OtherThread() {
    run(nullptr);
    thread_.join();
  }
  void run(std::function<void()> work) {
    std::unique_lock lock(mutex_);
    const bool last = !work;
    queue_.push_back(std::move(work));
    changed_.notify_all();
    if (!last) changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
  }

 private:
  void loop() {
    for (;;) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !queue_.empty(); });
      std::function<void()> work = std::move(queue_.front());
      queue_.pop_front();
      if (!work) return;
      busy_ = true;
      lock.unlock();
      work();
      lock.lock();
      busy_ = false;
      changed_.notify_all();
    }
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  bool busy_ = false;
  std::thread thread_;
};

class ProgramDeletionTest : public GpuTest {
 protected:
  // `sequence` run in a child process: it ends the child with its answer, or crashes it.
  static void expectRunsThrough(const std::function<bool()>& sequence) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(_exit(sequence() ? 0 : 1), testing::ExitedWithCode(0), "");
  }
  // The shader drawn over the whole of `target`.
  void draw(Media::PixelShader& shader, Media::ResourceBuffer& target) {
    shader.drawWithConstants(target, constants_, nullptr);
  }
  // The shader run once per pixel of `target`, through its unordered-access view.
  static void dispatch(Media::ComputeShader& shader, Media::ResourceBuffer& target) {
    const auto view = target.createUnorderedAccessView();
    Media::ShaderBindings::setUnorderedAccess(0, view.get());
    shader.dispatch(target.width(), target.height(), 1);
    Media::ShaderBindings::setUnorderedAccess(0, nullptr);
  }
  // Whether the image's last pixel is `expected`, said on the error stream when it is not.
  static bool holds(Media::ResourceBuffer& image, const Rgba& expected, const char* what) {
    const Rgba pixel = halfPixel(*image.readBack(), image.width() - 1, image.height() - 1);
    const bool same = nearHalf(pixel, expected);
    if (!same)
      std::cerr << what << ": " << pixel[0] << ", " << pixel[1] << ", " << pixel[2] << ", "
                << pixel[3] << std::endl;
    return same;
  }

  Media::ConstantBufferCommon constants_;
};

// The context drew with a shader and then with another, and then only dispatched (after
// another thread had deleted a program, so that the dispatch picked its shaders up again);
// the first shader is deleted on another thread. The next draw draws.
TEST_F(ProgramDeletionTest, ADrawAfterADispatchDrawsOnceAShaderDrawnBeforeIsDeleted) {
  expectRunsThrough([this] {
    auto red = solidPixelShader("1, 0, 0, 1");
    auto green = solidPixelShader("0, 1, 0, 1");
    auto blue = solidComputeShader("0, 0, 1, 1");
    Media::ResourceBuffer target(4, 4);
    Media::ResourceBuffer written(4, 4);
    draw(*red, target);
    draw(*green, target);
    deleteOnAnotherThread(solidPixelShader("1, 1, 1, 1"));
    dispatch(*blue, written);
    if (!holds(written, {0, 0, 1, 1}, "dispatched")) return false;

    deleteOnAnotherThread(std::move(red));
    target.clear(0.0f);
    draw(*green, target);
    return holds(target, {0, 1, 0, 1}, "drawn after the deletion");
  });
}

// The same for the compute stage: the context dispatched with a shader and then with
// another, and then only drew (picking its shaders up again after another thread's
// deletion); the first shader is deleted on another thread. The next dispatch runs.
TEST_F(ProgramDeletionTest, ADispatchAfterADrawRunsOnceAShaderDispatchedBeforeIsDeleted) {
  expectRunsThrough([this] {
    auto blue = solidComputeShader("0, 0, 1, 1");
    auto white = solidComputeShader("1, 1, 1, 1");
    auto green = solidPixelShader("0, 1, 0, 1");
    Media::ResourceBuffer target(4, 4);
    Media::ResourceBuffer written(4, 4);
    dispatch(*blue, written);
    dispatch(*white, written);
    deleteOnAnotherThread(solidPixelShader("1, 0, 0, 1"));
    draw(*green, target);
    if (!holds(target, {0, 1, 0, 1}, "drawn")) return false;

    deleteOnAnotherThread(std::move(blue));
    written.clear(0.0f);
    dispatch(*white, written);
    return holds(written, {1, 1, 1, 1}, "dispatched after the deletion");
  });
}

// A context lets go of what the driver holds (empty draws and dispatches, each handed to the
// device) after a pass of its own, and again once another thread deleted a shader it had
// drawn with: the second time its empty work runs too, and its next draw draws.
TEST_F(ProgramDeletionTest, LettingGoOfTheDriversHoldsAgainAfterADeletionRunsThrough) {
  expectRunsThrough([this] {
    auto red = solidPixelShader("1, 0, 0, 1");
    auto green = solidPixelShader("0, 1, 0, 1");
    Media::ResourceBuffer target(4, 4);
    draw(*red, target);
    draw(*green, target);
    service().context().releaseDriverHolds();
    service().context().finish();

    deleteOnAnotherThread(std::move(red));
    service().context().releaseDriverHolds();
    service().context().finish();
    target.clear(0.0f);
    draw(*green, target);
    return holds(target, {0, 1, 0, 1}, "drawn after letting go");
  });
}

// A thread deletes a shader that its own context still has bound: the driver lets go of the
// shader only once that thread draws with another, or ends, and only then do the other
// contexts' copies go, at their next flush. A context that drew with the shader before, and
// drew again between the deletion and that moment, still draws afterwards.
TEST_F(ProgramDeletionTest, AShaderLetGoOfLaterThanItsDeletionLeavesTheNextDrawWhole) {
  for (const bool drawsAgain : {true, false}) {
    SCOPED_TRACE(drawsAgain ? "the deleting thread draws with another shader"
                            : "the deleting thread ends");
    expectRunsThrough([this, drawsAgain] {
      auto red = solidPixelShader("1, 0, 0, 1");
      auto green = solidPixelShader("0, 1, 0, 1");
      auto blue = solidPixelShader("0, 0, 1, 1");
      Media::ResourceBuffer target(4, 4);
      draw(*red, target);
      draw(*green, target);
      {
        OtherThread other;
        std::unique_ptr<Media::ResourceBuffer> otherTarget;
        other.run([&] {
          otherTarget = std::make_unique<Media::ResourceBuffer>(4, 4);
          draw(*red, *otherTarget);
          red.reset();
        });
        draw(*green, target);
        if (!holds(target, {0, 1, 0, 1}, "drawn after the deletion")) return false;
        other.run([&] {
          if (drawsAgain) draw(*blue, *otherTarget);
          otherTarget.reset();
        });
        if (drawsAgain) {
          service().context().finish();
          target.clear(0.0f);
          draw(*green, target);
          if (!holds(target, {0, 1, 0, 1}, "drawn after the other thread drew")) return false;
        }
      }
      service().context().finish();
      target.clear(0.0f);
      draw(*green, target);
      return holds(target, {0, 1, 0, 1}, "drawn after the other thread ended");
    });
  }
}

// A picture that a context drew from is deleted on another thread; the driver lets go of
// that context's view of it at its next flush. Its next draw from another picture reads that
// one.
TEST_F(ProgramDeletionTest, APictureDeletedOnAnotherThreadLeavesTheNextDrawFromAnotherWhole) {
  expectRunsThrough([this] {
    Media::PixelShader copy;
    copy.compile("copy.hlsl",
                 "Texture2D source : register(t0);\n"
                 "float4 main(float4 position : SV_Position) : SV_Target {\n"
                 "  return source.Load(int3(position.xy, 0));\n"
                 "}\n",
                 "main");
    auto red = std::make_unique<Media::ResourceBuffer>(4, 4);
    const float redColour[4] = {1, 0, 0, 1};
    red->clearRenderTarget(redColour);
    Media::ResourceBuffer green(4, 4);
    const float greenColour[4] = {0, 1, 0, 1};
    green.clearRenderTarget(greenColour);
    Media::ResourceBuffer target(4, 4);
    copy.drawInputWithConstants(target, *red, constants_, nullptr);
    if (!holds(target, {1, 0, 0, 1}, "copied")) return false;

    deleteOnAnotherThread(std::move(red));
    service().context().finish();
    copy.drawInputWithConstants(target, green, constants_, nullptr);
    return holds(target, {0, 1, 0, 1}, "copied after the deletion");
  });
}

}  // namespace
