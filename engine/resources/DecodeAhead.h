// Decoding ahead: the pictures a newly shown screen is about to draw for the
// first time, decoded together on a few worker threads between the input
// that showed the screen and the frame that draws it, instead of one after
// the other inside that frame.
//
// Only the pixels leave the engine's thread. Start opens each file, reads
// its header and makes its surface there, as a load on demand does (and logs
// what such a load logs); the workers then write the pixels into the
// surfaces' rows and nothing else. A resource asked for its size or picture
// before its pixels are done waits for them (or decodes them itself when no
// worker has begun), and Finish, called before the next frame, waits for all
// of them and hands each picture to its resource. A picture whose pixels
// fail is logged by the engine's thread at that point and left without a
// surface, as the sequential decode leaves it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/resources/EngineImages.h"

class TPictureDecoder;
struct TPictureBytes;

// One picture's pixels, decoded by whichever thread claims them first.
class TPictureJob {
public:
    // The file's bytes and a decoder whose Begin has succeeded on them.
    TPictureJob(std::unique_ptr<TPictureBytes> bytes, std::unique_ptr<TPictureDecoder> decoder);
    ~TPictureJob();

    // Decodes the pixels unless another thread has claimed them.
    void TryRun();
    // Decodes them here, or waits for the thread that claimed them.
    void RunOrWait();
    // After RunOrWait, on the engine's thread: the decoder's End.
    bool End(Ref<ISurface>& surface);

private:
    void Run();

    std::unique_ptr<TPictureBytes> bytes_;
    std::unique_ptr<TPictureDecoder> decoder_;
    std::atomic<bool> claimed_{false};
    std::mutex lock_;
    std::condition_variable doneSignal_;
    bool done_ = false;      // under lock_
    bool rowsDone_ = false;  // written before done_
};

// Workers at most.
inline constexpr size_t kMaxDecodeThreads = 4;
// The processors the process may run on beside the engine's thread, at most
// kMaxDecodeThreads.
size_t SpareProcessors();

class TImageDecodeAhead {
public:
    // At most workers threads at a time; none decodes nothing ahead.
    explicit TImageDecodeAhead(size_t workers = SpareProcessors()) : workers_(workers) {}
    TImageDecodeAhead(const TImageDecodeAhead&) = delete;
    TImageDecodeAhead& operator=(const TImageDecodeAhead&) = delete;
    ~TImageDecodeAhead() { Finish(); }

    // Finishes the last start, then begins, in their order, those of images
    // that are PNG or JPEG image resources waiting for their first use
    // ("loadbydemand" and not decoded). Each picture goes to the workers as
    // soon as it is begun; a worker is started for each picture up to the
    // workers given. Without a worker nothing is begun: each picture then
    // decodes when it is first asked for.
    void Start(const std::vector<Ref<IImageResource>>& images);
    // Waits for the workers, decoding what none has begun, and gives every
    // picture to its resource.
    void Finish();
    // The pictures begun and not yet given to their resources.
    size_t Pending() const { return images_.size(); }
    // The most threads it starts.
    size_t Workers() const { return workers_; }

private:
    // The workers' loop: the next picture not taken, until the list is
    // closed and every picture is taken.
    void Work();

    const size_t workers_;
    std::vector<Ref<TImageResource>> images_;
    // Owned here; the workers take plain pointers under lock_, so that every
    // job and everything it holds is freed on the engine's thread.
    std::vector<std::shared_ptr<TPictureJob>> jobs_;
    std::vector<std::thread> threads_;
    std::mutex lock_;
    std::condition_variable changed_;
    size_t next_ = 0;      // under lock_: the first job no worker has taken
    bool closed_ = false;  // under lock_: no job comes any more
};
