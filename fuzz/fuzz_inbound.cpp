// Whatever a device that claims to be the instrument sends, taken as zi516-cli and the
// program take it: its reports through the reader thread into an InstrumentSession, the
// assembled messages dispatched to what shows them (code rows in every output form, log
// lines, waveforms, uploaded test files), and a status request in the middle, during which
// the reader feeds the reply assembler itself (synchronous mode).
//
// Input: byte 0 is the report at which the status request starts (255: none); the rest
// are the 64-byte reports (a short last one padded with zeros). The device serves the
// reports before the request, waits until the request is written, then serves the rest and
// is gone.
#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/lib/code_output.h"
#include "cli/lib/wave_output.h"
#include "core/base/csv.h"
#include "core/device/carrier_measurement.h"
#include "core/device/code_record.h"
#include "core/device/device_status.h"
#include "core/device/instrument_session.h"
#include "core/io/stream.h"
#include "core/testfiles/rcf.h"
#include "fuzz_check.h"

namespace {

using namespace zi516;

// Serves the reports up to `released`; a read past them waits until more are released or
// the end is set, then fails (the device is gone).
class ScriptedDevice : public HidDevice {
 public:
  ScriptedDevice(std::vector<std::array<uint8_t, kReportBodySize>> reports, size_t firstHold)
      : reports_(std::move(reports)), released_(std::min(firstHold, reports_.size())) {
    info_.vendorId = 0xC251;
    info_.productId = 0x0516;
    info_.inputReportLength = kReportSize;
  }

  bool WriteReport(std::span<const uint8_t, kReportSize>) override {
    ReleaseAll();
    return true;
  }

  ReadResult ReadReport(std::span<uint8_t, kReportBodySize> body, int timeoutMs) override {
    std::unique_lock lock(mutex_);
    waiting_ = true;
    changed_.notify_all();
    const bool ready = changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                         [this] { return next_ < released_ || end_; });
    waiting_ = false;
    if (next_ < released_) {
      std::memcpy(body.data(), reports_[next_++].data(), kReportBodySize);
      return ReadResult::Report;
    }
    return ready ? ReadResult::Failed : ReadResult::Timeout;
  }

  const HidDeviceInfo& Info() const override { return info_; }

  // Returns once the reader has taken every released report and asks for the next: all
  // it read before is in the session's queue by then.
  void AwaitReaderIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_ && next_ == released_; });
  }

  // Every report becomes readable, and after them the device is gone.
  void ReleaseAll() {
    {
      std::lock_guard lock(mutex_);
      released_ = reports_.size();
      end_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::vector<std::array<uint8_t, kReportBodySize>> reports_;
  HidDeviceInfo info_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_ = 0;
  size_t released_;
  bool end_ = false;
  bool waiting_ = false;
};

bool NoControlCharacters(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

void ShowCode(std::span<const uint8_t> payload) {
  const CodeRecord record = ParseCodeRecord(payload);
  const std::string time = "2026-01-02 03:04:05.678";
  // One code is one terminal line that cannot steer the terminal.
  const std::string text = cli::CodeLine(cli::MonitorFormat::Text, record, time);
  Check(NoControlCharacters(text) && IsUtf8(text));
  // A CSV row reads back as the five fields it was made of, whatever the texts hold.
  const std::string row = cli::CodeLine(cli::MonitorFormat::Csv, record, time);
  Check(row == CodeCsvRow(record, time));
  std::string error;
  const auto table = ParseCsv(row, error);
  Check(table && table->size() == 1 && (*table)[0].size() == 5 && (*table)[0][0] == time);
  // A JSON line is one valid object.
  const std::string jsonl = cli::CodeLine(cli::MonitorFormat::Jsonl, record, time);
  Check(jsonl.find('\n') == std::string::npos);
  const auto doc = nlohmann::json::parse(jsonl, nullptr, false);
  Check(doc.is_object() && doc.contains("full_code") && doc["full_code"].is_string());
}

void ShowLogLine(std::span<const uint8_t> payload) {
  const std::string line = cli::LogLineText({reinterpret_cast<const char*>(payload.data()), payload.size()});
  Check(NoControlCharacters(line) && IsUtf8(line));
}

void ShowWaveform(std::span<const uint8_t> payload) {
  const std::vector<uint16_t> samples = cli::WaveSamples(payload);
  Check(samples.size() == payload.size() / 2);
  const CarrierMeasurement measured = MeasureCarrier(samples);
  (void)measured;
  const auto doc = nlohmann::json::parse(cli::WaveLine(true, samples, "t"), nullptr, false);
  Check(doc.is_object() && doc["samples"].size() == samples.size());
}

void SaveUpload(std::span<const uint8_t> payload) {
  const auto image = TestFileImage::FromBytes(payload);
  if (!image) return;  // too short: the program and zi516-cli say so and save nothing
  MemoryStream rcf;
  Check(WriteRcf(rcf, *image) == RcfResult::Ok);
  Check(rcf.Seek(0));
  TestFileImage back;
  Check(ReadRcf(rcf, back) == RcfResult::Ok);
}

void Dispatch(const DeviceMessage& message) {
  Check(message.Payload.size() == message.Length && message.Length <= kMaxMessageLength);
  switch (message.Type) {
    case MessageType::kCodeCaptured:
      ShowCode(message.Payload);
      break;
    case MessageType::kLogLine:
      ShowLogLine(message.Payload);
      break;
    case MessageType::kWaveform:
      ShowWaveform(message.Payload);
      break;
    case MessageType::kTestFileUpload:
      SaveUpload(message.Payload);
      break;
    default:
      break;
  }
}

// Takes every message the session has assembled so far (or, once `untilGone`, all that
// will ever come).
void Drain(InstrumentSession& session, bool untilGone) {
  DeviceMessage message;
  for (;;) {
    const auto next = session.NextMessage(message, std::chrono::milliseconds(untilGone ? 1000 : 0));
    if (next == InstrumentSession::Next::Message) {
      Dispatch(message);
    } else if (next == InstrumentSession::Next::Gone || !untilGone) {
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t requestAt = data[0] == 255 ? SIZE_MAX : data[0];
  std::vector<std::array<uint8_t, kReportBodySize>> reports;
  for (size_t at = 1; at < size; at += kReportBodySize) {
    auto& body = reports.emplace_back();
    body.fill(0);
    std::memcpy(body.data(), data + at, std::min(kReportBodySize, size - at));
  }

  auto owned = std::make_unique<ScriptedDevice>(std::move(reports), requestAt);
  ScriptedDevice& device = *owned;
  InstrumentSession session(std::move(owned), "zi516-fuzz-inbound");
  Check(session.StartReader());
  device.AwaitReaderIdle();
  Drain(session, false);
  if (requestAt != SIZE_MAX) {
    DeviceStatus status;
    // The reader ends after the last report, so the request never waits for its timeout.
    if (session.RequestStatus(status, 0x12345678u)) {
      const std::string info = DeviceInfoText(status);
      Check(IsUtf8(info));
    }
  } else {
    device.ReleaseAll();
  }
  Drain(session, true);
  return 0;
}
