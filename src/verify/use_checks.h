// The checks before use (base/use_check.h) of one verification run. A requested file is found on
// the disc through the path boundary, looked up among the registered files by the path found (so
// a key may differ from the requested name only as the boundary's case rules allow), and its
// digest compared with the registered one, on a thread of the checks' own; the verdict reaches
// the main thread through its event loop. An unlisted or changed file fails: it is logged as the
// verification logs it, and CheckFailed is set.
//
// A request made before the run has found its registry waits for it; when the run ends without
// one, requests fail (a failed run) or are dropped (a stopped one). A file that has passed is not
// read again in the run: the disc does not change under the program. A use's work runs on the
// same thread once its file has passed; the launcher of its hand-over is started there too (so
// launches keep their order) and waited for on a thread of its own. A read or a work of
// kMeterFrom bytes or more shows its progress in the status window.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>

#include "base/cd_paths.h"
#include "base/use_check.h"
#include "verify/autorun_check.h"
#include "verify/file_digest.h"
#include "verify/stop_signal.h"

class UseChecks {
 public:
  static constexpr std::uint64_t kMeterFrom = std::uint64_t{1} << 20;

  // Files are found below the current directory; verdicts and the meter's reports are posted to
  // the main thread, the reports to main_thread's ReportFileCheck and EndFileCheck.
  UseChecks(PostToMainThread post, std::shared_ptr<VerificationProgress> main_thread);
  ~UseChecks();  // Stop
  UseChecks(const UseChecks&) = delete;
  UseChecks& operator=(const UseChecks&) = delete;

  // The verification thread: the registered files as the run found them, and the run's end.
  void RegistryKnown(std::shared_ptr<const RegisteredDigests> digests);
  void RunEnded(VerificationResult::Outcome outcome);

  // The main thread: queues a use; its done gets the outcome on the main thread.
  void Use(std::string disc_relative, FileUse use);

  // Drops the requests that wait, ends a read at its next block and waits for the checks' thread;
  // no verdict or report is delivered afterwards, not even one posted before.
  void Stop();

 private:
  struct Request {
    std::string name;
    FileUse use;
  };
  // What the checks' thread, its callers and the calls it posts share.
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopped = false;
    std::deque<Request> requests;
    std::shared_ptr<const RegisteredDigests> digests;
    std::optional<VerificationResult::Outcome> ended;
  };

  // The status window's meter for one read or work: shown from kMeterFrom bytes, ended when it
  // goes. Report is false once the checks have been stopped.
  class Meter {
   public:
    explicit Meter(UseChecks& checks) : checks_(checks) {}
    ~Meter();
    Meter(const Meter&) = delete;
    Meter& operator=(const Meter&) = delete;
    bool Report(std::uint64_t done, std::uint64_t size);

   private:
    UseChecks& checks_;
    bool shown_ = false;
    int progress_ = -1;
  };

  void Work();
  // The work and the hand-over of a use whose file has passed.
  void Finish(FileUse use);
  // The verdict on one file; nullopt when the checks were stopped meanwhile.
  std::optional<UseVerdict> Decide(const std::string& name, const RegisteredDigests& digests, DiscResolver& disc,
                                   FileDigester& digester);
  // Posts a call that runs on the main thread unless the checks have been stopped by then.
  void PostUnlessStopped(std::function<void()> call);
  static void PostUnlessStopped(const PostToMainThread& post, const std::shared_ptr<State>& state,
                                std::function<void()> call);

  const PostToMainThread post_;
  const std::shared_ptr<VerificationProgress> main_thread_;
  const std::filesystem::path root_;
  const std::shared_ptr<State> state_ = std::make_shared<State>();
  std::thread thread_;  // started by the first request
  // The checks' thread only: the paths of the files that have passed.
  std::unordered_set<std::string> passed_;
};
