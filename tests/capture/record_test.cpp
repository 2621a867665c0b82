// Recordings of headless runs, read back with ffprobe: the frame rate, the
// shape and the number of frames that the emulated time gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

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
