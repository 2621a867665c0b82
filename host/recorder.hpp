// Video capture shared by the hosts: every emulated retrace becomes video
// frames at one constant rate of 70 per second, scaled with nearest neighbour to
// a 4:3 size and handed to ffmpeg through a pipe.
//
// Time is counted in units of 1/420 s, which both retrace rates divide: a
// retrace of modes 0 and 13 lasts 6 units (1/70 s), one of mode 12 lasts 7
// (1/60 s). Output frame k belongs to the moment 6k, and shows the picture of
// the retrace in force then. In modes 0 and 13 that is exactly one frame per
// retrace; in mode 12 every sixth retrace gives two frames (its picture is
// repeated), so the video keeps the emulated time exactly and never drifts.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "host/present.hpp"

namespace vrk {

constexpr int kVideoFramesPerSecond = 70;
constexpr int kTimeUnitsPerSecond = 420;
constexpr int kUnitsPerRetrace70 = kTimeUnitsPerSecond / 70;
constexpr int kUnitsPerRetrace60 = kTimeUnitsPerSecond / 60;
constexpr int kUnitsPerVideoFrame = kTimeUnitsPerSecond / kVideoFramesPerSecond;

struct RecordOptions {
  std::string path;  // --record FILE
  int width = 1440;  // --record-size WxH: the video's size, 4:3 by default
  int height = 1080;
  bool lossless = false;   // --record-lossless
  bool overwrite = false;  // --record-overwrite: an existing file may be replaced
  // A program started by a recording program writes on into its parent's pipe
  // (this descriptor), its time going on from `start_time` units.
  int pipe = -1;
  long long start_time = 0;
};

// Reads "WxH" (both even, 16..7680); throws std::invalid_argument otherwise.
void parse_record_size(const std::string& text, int& width, int& height);

// The path of ffmpeg found in PATH, or "" when it is not installed.
std::string find_ffmpeg();

class Recorder {
 public:
  // Starts ffmpeg writing options.path, or goes on in an inherited pipe. A
  // missing ffmpeg or one that cannot start throws std::runtime_error.
  explicit Recorder(const RecordOptions& options);
  // Finishes the recording if finish() has not.
  ~Recorder();

  // Closes the pipe and, when this recorder started ffmpeg, waits for it to
  // finish the file. False when ffmpeg failed: its own messages (held in
  // memory meanwhile) and the reason then go to stderr with `program`'s name.
  // Only the first call does anything.
  bool finish(const std::string& program);
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // A retrace: `picture` is shown from now on for one retrace of the mode
  // (60 Hz in mode 12, 70 Hz otherwise). Writes the video frames that fall in it.
  void retrace(const RgbImage& picture, bool sixty_hertz);

  // The write end of the pipe, for a started program to inherit.
  int pipe_descriptor() const { return pipe_; }
  // Emulated time so far, in 1/420 s.
  long long time_units() const { return time_; }
  // Video frames written so far (by this process).
  long frames_written() const { return frames_; }

 private:
  void make_frame(const RgbImage& picture);
  void write_frame();

  RecordOptions options_;
  int pipe_ = -1;
  pid_t encoder_ = -1;
  int encoder_messages_ = -1;  // ffmpeg's stderr, in memory
  long long time_ = 0;
  long frames_ = 0;
  bool broken_ = false;
  RgbImage last_picture_;
  RgbImage scaled_;
  std::vector<uint8_t> plane_y_;
  std::vector<uint8_t> plane_cb_;
  std::vector<uint8_t> plane_cr_;
  std::vector<uint8_t> frame_;  // the bytes of one frame as ffmpeg takes it
};

// The status of a run whose program ended well but whose recording failed.
constexpr int kRecordingFailedStatus = 1;

// Finishes `recorder` (when there is one) at the end of a run that ended
// with `status`: the run's status, kRecordingFailedStatus when the recording
// failed and the program had ended with 0.
int finish_recording(Recorder* recorder, const std::string& program, int status);

// The recorder a host needs for these options: none without --record, else a
// started one. A recording that cannot start ends the program (status 2) with
// the reason, before the program has run.
std::unique_ptr<Recorder> start_recorder(const RecordOptions& options, const std::string& program);

}  // namespace vrk
