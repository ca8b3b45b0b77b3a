/*
 * Decodes picture pixels on worker threads ahead of the frame that draws them. Start takes each
 * image resource's job, appends it to jobs_ under lock_ and starts workers up to the spare count.
 * Workers take jobs in order through next_, and each job is claimed through an atomic flag, so a
 * picture is decoded by exactly one thread. Finish closes the list, runs or waits for every job,
 * joins the threads and hands each picture to its resource; Start calls Finish first, so two
 * batches never overlap.
 */
#include "engine/resources/DecodeAhead.h"

#include <sched.h>

#include <algorithm>
#include <system_error>

#include "engine/resources/PictureDecoder.h"

// ---------------------------------------------------------------------------
// TPictureJob

TPictureJob::TPictureJob(std::unique_ptr<TPictureBytes> bytes,
                         std::unique_ptr<TPictureDecoder> decoder)
    : bytes_(std::move(bytes)), decoder_(std::move(decoder)) {}

TPictureJob::~TPictureJob() = default;

void TPictureJob::Run() {
    // Rows runs outside the lock, so a waiter blocks only until the result is published.
    const bool rowsDone = decoder_->Rows();
    {
        // Both flags are written under the lock, so a waiter that sees done_ also sees rowsDone_.
        const std::lock_guard<std::mutex> lock(lock_);
        rowsDone_ = rowsDone;
        done_ = true;
    }
    doneSignal_.notify_all();
}

void TPictureJob::TryRun() {
    // Only the first caller sees false from the exchange and decodes; every later caller returns
    // at once.
    if (!claimed_.exchange(true, std::memory_order_acq_rel)) Run();
}

void TPictureJob::RunOrWait() {
    if (!claimed_.exchange(true, std::memory_order_acq_rel)) {
        Run();
        return;
    }
    std::unique_lock<std::mutex> lock(lock_);
    // The predicate covers a Run that finished before this wait began.
    doneSignal_.wait(lock, [this] { return done_; });
}

bool TPictureJob::End(Ref<ISurface>& surface) {
    bool rowsDone;
    {
        const std::lock_guard<std::mutex> lock(lock_);
        rowsDone = rowsDone_;
    }
    return decoder_->End(rowsDone, surface);
}

// ---------------------------------------------------------------------------
// TImageDecodeAhead

size_t SpareProcessors() {
    // The processors this process may run on, not the machine's: held to one
    // (taskset, a container's CPU set), workers would only take turns with
    // the engine's thread. A machine too large for the set counts as a whole.
    size_t count = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    // When the affinity cannot be read, the hardware count stands; 8 allowed processors give
    // min(7, 4) = 4 workers, and 1 gives 0.
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) count = CPU_COUNT(&allowed);
    return count > 1 ? std::min(count - 1, kMaxDecodeThreads) : 0;
}

void TImageDecodeAhead::Start(const std::vector<Ref<IImageResource>>& images) {
    // The previous batch is finished first, so its workers are joined before next_ and closed_ are
    // reset.
    Finish();
    size_t spare = workers_;
    if (spare == 0) return;
    closed_ = false;
    next_ = 0;
    for (const Ref<IImageResource>& image : images) {
        // Only TImageResource can decode ahead; other image resources are skipped.
        const Ref<TImageResource> resource(dynamic_cast<TImageResource*>(image.get()));
        if (!resource) continue;
        std::shared_ptr<TPictureJob> job = resource->StartDecodeAhead();
        if (!job) continue;
        images_.push_back(resource);
        {
            const std::lock_guard<std::mutex> lock(lock_);
            jobs_.push_back(std::move(job));
        }
        changed_.notify_one();
        // For example, with 4 spare and a third job just added while 2 threads run, a third thread
        // is started.
        if (threads_.size() < std::min(spare, jobs_.size())) {
            try {
                threads_.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                // No thread to be had: what none takes, Finish or the first
                // use decodes on the engine's thread.
                spare = threads_.size();
            }
        }
    }
    {
        const std::lock_guard<std::mutex> lock(lock_);
        // Closing the list lets workers with nothing left to take return.
        closed_ = true;
    }
    changed_.notify_all();
}

void TImageDecodeAhead::Work() {
    for (;;) {
        TPictureJob* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(lock_);
            changed_.wait(lock, [this] { return next_ < jobs_.size() || closed_; });
            if (next_ == jobs_.size()) return;
            // A plain pointer; jobs_ keeps owning the job until Finish clears it after the join.
            job = jobs_[next_++].get();
        }
        // Run outside the lock so workers decode in parallel; a job the engine's thread has
        // already claimed is skipped.
        job->TryRun();
    }
}

void TImageDecodeAhead::Finish() {
    // Called before every frame: mostly nothing was begun.
    if (jobs_.empty() && threads_.empty()) return;
    {
        const std::lock_guard<std::mutex> lock(lock_);
        closed_ = true;
    }
    changed_.notify_all();
    // Jobs that no worker took are decoded here on the engine's thread, in their order.
    for (const std::shared_ptr<TPictureJob>& job : jobs_) job->RunOrWait();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
    // Each picture goes to its resource only after every job is done and every thread is joined.
    for (const Ref<TImageResource>& image : images_) image->FinishDecodeAhead();
    images_.clear();
    jobs_.clear();
}
