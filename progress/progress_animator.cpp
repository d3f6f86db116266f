#include "progress/progress_animator.h"

#include <objidl.h>
#include <gdiplus.h>

#include "progress/animation_resource.h"
#include "progress/image_from_stream.h"
#include "progress/progress_callback.h"
#include "progress/progress_window.h"

namespace krv::progress {

ProgressAnimator::ProgressAnimator(std::wstring title, const AnimatorSetup& setup)
    : ready_event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), setup_(setup), title_(std::move(title)) {
  if (!setup_.module) setup_.module = GetModuleHandleW(nullptr);
  loading_thread_.reset(CreateThread(nullptr, 0, LoadingThreadMain, this, 0, nullptr));
  if (!loading_thread_.valid()) Load();
}

ProgressAnimator::~ProgressAnimator() {
  CloseWindow();
  WaitUntilLoaded();
  window_.reset();
  animation_.reset();
  if (gdiplus_token_) Gdiplus::GdiplusShutdown(gdiplus_token_);
}

DWORD WINAPI ProgressAnimator::LoadingThreadMain(void* animator) {
  static_cast<ProgressAnimator*>(animator)->Load();
  return 0;
}

void ProgressAnimator::Load() {
  // An exception (out of memory) must not leave this thread: it would end
  // the process, where the run goes on as it does without an animation.
  try {
    if (setup_.before_loading) setup_.before_loading();
    // GDI+ version 1, no debug callback, its background thread and external
    // codecs allowed.
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
      gdiplus_token_ = token;
      animation_ = LoadAnimation(setup_.module);
      if (animation_)
        window_ = std::make_unique<ProgressWindow>(setup_.module, title_, animation_.get(), ready_event_.get(),
                                                   setup_.before_frames);
    }
  } catch (...) {
    window_.reset();
  }
  loaded_.store(true);
}

void ProgressAnimator::WaitUntilLoaded() const {
  if (loading_thread_.valid()) WaitForSingleObject(loading_thread_.get(), INFINITE);
}

DWORD WINAPI ProgressAnimator::WindowThreadMain(void* animator) {
  auto* self = static_cast<ProgressAnimator*>(animator);
  self->WaitUntilLoaded();
  // Without an animation there is nothing to show.
  if (!self->window_) return ERROR_RESOURCE_DATA_NOT_FOUND;
  return ProgressWindow::ThreadMain(self->window_.get());
}

void ProgressAnimator::StartWindowThread(bool wait_until_ready) {
  // The window takes its size and every frame from the animation: when it
  // is known to be missing there is nothing to show, so no thread starts
  // and the run goes on at once instead of waiting for a window that cannot
  // come.
  if (thread_.valid() || (loaded_.load() && !window_)) return;
  thread_.reset(CreateThread(nullptr, 0, WindowThreadMain, this, 0, nullptr));
  if (wait_until_ready) WaitForWindow();
}

void ProgressAnimator::WaitForWindow() {
  if (!thread_.valid() || !ready_event_.valid()) return;
  // A thread that ends has made no window (there was no animation, it
  // failed, or it was closed while making it): no need to wait on.
  const HANDLE waits[] = {ready_event_.get(), thread_.get()};
  WaitForMultipleObjects(2, waits, FALSE, setup_.ready_timeout_ms);
}

bool ProgressAnimator::HasWindowThread() const { return thread_.valid(); }

HWND ProgressAnimator::Window() const {
  WaitUntilLoaded();
  return window_ ? window_->Handle() : nullptr;
}

const ImageFromStream* ProgressAnimator::Animation() const {
  WaitUntilLoaded();
  return animation_.get();
}

void ProgressAnimator::CloseWindow() {
  if (!thread_.valid()) return;
  WaitUntilLoaded();
  if (window_) window_->PostClose();
  if (WaitForSingleObject(thread_.get(), setup_.close_timeout_ms) == WAIT_TIMEOUT) {
    TerminateThread(thread_.get(), 1);
    // Termination is asynchronous: the thread must be gone before the
    // frames and the image it may still be using are freed.
    WaitForSingleObject(thread_.get(), setup_.close_timeout_ms);
  }
  thread_.reset();
}

void ProgressAnimator::OnProgress(ProgressCallback* callback, uint32_t, uint32_t overall_percent) {
  last_percent_.store(static_cast<int32_t>(overall_percent));
  // Reports come from the extraction's threads, which never wait for the
  // loading: before it is done there is no window to have seen Esc.
  if (loaded_.load() && window_ && window_->TakeEscape() && callback) callback->RequestCancel();
}

}  // namespace krv::progress
