// Recordings of headless runs, read back with ffprobe: the frame rate, the
// shape and the number of frames that the emulated time gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "host/recorder.hpp"
#include "support/test_support.hpp"

namespace vrk {
namespace {

using testing::run_headless;

bool have_ffmpeg() { return !find_ffmpeg().empty() && std::system("ffprobe -version > /dev/null 2>&1") == 0; }

// ffprobe's view of the video stream: key=value pairs.
std::map<std::string, std::string> probe(const std::string& path) {
  const std::string command =
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of default=nw=1 '" +
      path + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::map<std::string, std::string> fields;
  if (!pipe) return fields;
  char line[256];
  while (std::fgets(line, sizeof line, pipe.get())) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t equals = text.find('=');
    if (equals != std::string::npos) fields[text.substr(0, equals)] = text.substr(equals + 1);
  }
  return fields;
}

class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg/ffprobe not installed (Debian package ffmpeg): recording not tested";
    directory_ = testing::make_temporary_directory();
  }
  void TearDown() override {
    if (!directory_.empty()) std::filesystem::remove_all(directory_);
  }
  std::string directory_;
};

// The first 20 s of the show: the about screen and the menu are answered at
// once, so every one of the 1400 ticks is a 70 Hz retrace and one frame. (A
// smaller 4:3 size than the default keeps the encoding quick.)
TEST_F(Recording, FirstTwentySecondsOfTheShowAreFourteenHundredFramesAt70FpsIn4By3) {
  const std::string video = directory_ + "/show.mp4";
  const auto run = run_headless(
      "vrkdemo", {"--keys", "{enter} 0{enter}", "--ticks", "1400", "--record", video, "--record-size", "640x480"});
  ASSERT_EQ(run.status, 0) << run.errors;
  const auto stream = probe(video);
  EXPECT_EQ(stream.at("codec_name"), "h264");
  EXPECT_EQ(stream.at("r_frame_rate"), "70/1");
  EXPECT_EQ(stream.at("width"), "640");
  EXPECT_EQ(stream.at("height"), "480");
  EXPECT_EQ(stream.at("nb_read_frames"), "1400");
}

// Mode 12 retraces at 60 Hz: 120 of them (2 s on the about screen) give 140
// frames at the constant 70 fps, one picture in six shown twice; at the
// default size of 1440x1080.
TEST_F(Recording, SixtyHertzRetracesRepeatEverySixthPictureToKeepSeventyFrames) {
  const std::string video = directory_ + "/about.mp4";
  const auto run = run_headless("vrkdemo", {"--keys", "@120 {enter}", "--ticks", "120", "--record", video});
  ASSERT_EQ(run.status, 0) << run.errors;
  const auto stream = probe(video);
  EXPECT_EQ(stream.at("r_frame_rate"), "70/1");
  EXPECT_EQ(stream.at("width"), "1440");
  EXPECT_EQ(stream.at("height"), "1080");
  EXPECT_EQ(stream.at("nb_read_frames"), "140");
}

// Escape at once, then the end screen's "1" starts vrknote, which goes on in
// the same video: the tick limit falls inside vrknote, and the video holds
// one frame for every tick of both programs.
TEST_F(Recording, ProgramStartedByTheDemoRecordsIntoTheSameVideo) {
  const std::string video = directory_ + "/both.mkv";
  const auto run = run_headless("vrkdemo", {"--keys", "{enter} 0{enter} {esc} @200 1{enter} @1000 0{enter}", "--ticks",
                                            "400", "--record", video, "--record-size", "320x240", "--record-lossless"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(probe(video).at("nb_read_frames"), "400");
}

// Ctrl+C or SIGTERM to a headless recording ends it in order: the program
// waits for ffmpeg to finish the file and ends with 128 + the signal.
TEST_F(Recording, AnInterruptedHeadlessRecordingIsFinishedBeforeTheProgramEnds) {
  const std::string video = directory_ + "/interrupted.mp4";
  const std::string vrkdemo = std::string(vrk::testing::kBinaryDir) + "/vrkdemo";
  const pid_t program = fork();
  if (program == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execl(vrkdemo.c_str(), "vrkdemo", "--headless", "--keys", "{enter} 0{enter}", "--record", video.c_str(),
          "--record-size", "320x240", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(program, 0);
  // Long enough for ffmpeg to have started and taken frames.
  auto size = [&] {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(video, error);
    return error ? 0 : bytes;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (size() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  kill(program, SIGINT);
  int status = 0;
  waitpid(program, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
  const auto stream = probe(video);  // at once: the file is complete when the program has ended
  EXPECT_EQ(stream.count("codec_name") ? stream.at("codec_name") : "none", "h264");
  EXPECT_GT(std::atol(stream.count("nb_read_frames") ? stream.at("nb_read_frames").c_str() : "0"), 0);
}

TEST(RecordingSetup, MissingFfmpegIsNamedBeforeTheRunAndWritesNothing) {
  const std::string directory = testing::make_temporary_directory();
  const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", directory.c_str(), 1);
  const auto run =
      run_headless("vrkdemo", {"--keys", "{enter} 0{enter}", "--ticks", "10", "--record", directory + "/show.mp4"});
  setenv("PATH", saved_path.c_str(), 1);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find("needs ffmpeg"), std::string::npos) << run.errors;
  EXPECT_TRUE(run.trace.empty());
  EXPECT_FALSE(std::filesystem::exists(directory + "/show.mp4"));
  std::filesystem::remove_all(directory);
}

// A recording that cannot be written is refused before anything runs, with
// status 2 and nothing left behind.
TEST(RecordingSetup, UnwritableRecordingsAreRefusedBeforeTheRun) {
  const std::string directory = testing::make_temporary_directory();
  const std::string existing = directory + "/existing.mp4";
  std::ofstream(existing) << "keep me";
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {directory + "/missing/show.mp4", "no directory"},
      {existing, "the file exists"},
      {directory + "/show.webm", "must end in .mp4 or .mkv"},
  };
  for (const auto& c : cases) {
    const auto run = run_headless("vrkdemo", {"--keys", "{enter} 0{enter}", "--ticks", "10", "--record", c.path});
    EXPECT_EQ(run.status, 2) << c.path;
    EXPECT_NE(run.errors.find(c.reason), std::string::npos) << run.errors;
    EXPECT_TRUE(run.trace.empty()) << c.path;
  }
  std::ifstream kept(existing);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
  EXPECT_FALSE(std::filesystem::exists(directory + "/show.webm"));
  std::filesystem::remove_all(directory);
}

// An encoder that fails during the run: its own words come out at the end,
// with the file named, and the run's status says the recording failed.
TEST(RecordingSetup, AFailingEncoderIsReportedWithItsMessagesAndStatus) {
  const std::string directory = testing::make_temporary_directory();
  {
    std::ofstream fake(directory + "/ffmpeg");
    fake << "#!/bin/sh\necho 'the encoder gives up here' >&2\nexit 1\n";
  }
  std::filesystem::permissions(directory + "/ffmpeg", std::filesystem::perms::owner_all);
  const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", directory.c_str(), 1);
  const auto run =
      run_headless("vrkdemo", {"--keys", "{enter} 0{enter}", "--ticks", "50", "--record", directory + "/show.mp4"});
  setenv("PATH", saved_path.c_str(), 1);
  EXPECT_EQ(run.status, kRecordingFailedStatus);
  EXPECT_NE(run.errors.find("the encoder gives up here"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("ffmpeg failed (status 1): the recording " + directory + "/show.mp4"), std::string::npos)
      << run.errors;
  std::filesystem::remove_all(directory);
}

// Width and height from a PNG's header.
std::pair<uint32_t, uint32_t> png_size(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  auto word = [&](int at) {
    return uint32_t{header[at]} << 24 | uint32_t{header[at + 1]} << 16 | uint32_t{header[at + 2]} << 8 | header[at + 3];
  };
  return {word(16), word(20)};
}

// Dumps are one pixel per pixel, or with --dump-scaled 4:3 in the record size
// (the intro at tick 100 is in 320x200; the about screen at tick 5 in 640x480).
TEST(Dumps, ScaledDumpsAreFourToThreeInTheRecordSize) {
  const std::string directory = testing::make_temporary_directory();
  const auto native = run_headless(
      "vrkdemo", {"--keys", "{enter} 0{enter}", "--ticks", "100", "--dump", directory, "--dump-at", "100"});
  ASSERT_EQ(native.status, 0) << native.errors;
  EXPECT_EQ(png_size(directory + "/vrkdemo-000100.png"), std::make_pair(320u, 200u));
  const auto scaled = run_headless("vrkdemo", {"--keys", "@10 {enter} 0{enter}", "--ticks", "100", "--dump", directory,
                                               "--dump-at", "5,100", "--dump-scaled", "--record-size", "800x600"});
  ASSERT_EQ(scaled.status, 0) << scaled.errors;
  EXPECT_EQ(png_size(directory + "/vrkdemo-000005.png"), std::make_pair(800u, 600u));
  EXPECT_EQ(png_size(directory + "/vrkdemo-000100.png"), std::make_pair(800u, 600u));
  std::filesystem::remove_all(directory);
}

TEST(RecordingSetup, RecordSizeMustBeTwoEvenSides) {
  int width = 0, height = 0;
  parse_record_size("960x720", width, height);
  EXPECT_EQ(width, 960);
  EXPECT_EQ(height, 720);
  for (const char* bad : {"960", "961x720", "960x", "x720", "8x6", "9000x6000", "-960x720", "960x720x2"})
    EXPECT_THROW(parse_record_size(bad, width, height), std::invalid_argument) << bad;
}

}  // namespace
}  // namespace vrk
