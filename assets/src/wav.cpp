/*
 * Turns a clip's float samples into a 16-bit mono WAV file and back, and evens out clips in
 * memory. Both directions go through the byte helpers, which spell out little-endian order and so
 * do not depend on the host's. The reader walks the chunks until it meets the sample data, and the
 * duration query decodes the whole file through it. Loudness matching and trimming change the clip
 * in place.
 */
#include "wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace assets {

namespace {

void Put16(std::string& out, uint16_t v) {
  out.push_back(char(v & 0xff));
  out.push_back(char(v >> 8));
}

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}

uint32_t Get32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

uint16_t Get16(const std::string& s, size_t at) {
  return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

}  // namespace

bool WriteWav(const std::string& path, const Clip& clip) {
  std::string out;
  const uint32_t data_bytes = uint32_t(clip.samples.size() * 2);
  out.reserve(44 + data_bytes);
  out += "RIFF";
  // The RIFF size leaves out its own 8-byte header: 100 samples make 200 data bytes, a size of 236
  // and a 244-byte file.
  Put32(out, 36 + data_bytes);
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, uint32_t(clip.sample_rate));
  Put32(out, uint32_t(clip.sample_rate * 2));
  Put16(out, 2);
  Put16(out, 16);
  out += "data";
  Put32(out, data_bytes);
  for (float s : clip.samples) {
    const float c = std::clamp(s, -1.0f, 1.0f);
    Put16(out, uint16_t(int16_t(std::lround(c * 32767.0f))));
  }
  // Written beside the target and renamed at the end, so a failed open or write leaves an existing
  // file at `path` as it was. The inner block closes the stream before the rename.
  const std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(out.data(), std::streamsize(out.size()));
    if (!f) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

std::optional<Clip> ReadWav(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  const std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) return std::nullopt;
  int channels = 0, bits = 0, rate = 0, format = 0;
  size_t at = 12;
  while (at + 8 <= s.size()) {
    const std::string id = s.substr(at, 4);
    const uint32_t len = Get32(s, at + 4);
    const size_t body = at + 8;
    if (id == "fmt " && body + 16 <= s.size()) {
      format = Get16(s, body);
      channels = Get16(s, body + 2);
      rate = int(Get32(s, body + 4));
      bits = Get16(s, body + 14);
    } else if (id == "data") {
      // A data chunk that comes before the fmt chunk finds the zeros set above and is refused
      // here, which also keeps `frame` from being 0.
      if (format != 1 || channels < 1 || (bits != 16 && bits != 8) || rate <= 0) return std::nullopt;
      const size_t frame = size_t(channels) * size_t(bits / 8);
      // A length field that runs past the end of the file is cut to the bytes present.
      const size_t bytes = std::min<size_t>(len, s.size() - body);
      Clip clip;
      clip.sample_rate = rate;
      clip.samples.reserve(bytes / frame);
      for (size_t p = body; p + frame <= body + bytes; p += frame) {
        if (bits == 16)
          clip.samples.push_back(float(int16_t(Get16(s, p))) / 32768.0f);
        else
          clip.samples.push_back((float(uint8_t(s[p])) - 128.0f) / 128.0f);
      }
      return clip;
    }
    // Chunks are padded to an even size: a 5-byte body moves on by 8 + 5 + 1 bytes.
    at = body + len + (len & 1);
  }
  return std::nullopt;
}

double WavDuration(const std::string& path) {
  const auto clip = ReadWav(path);
  return clip ? std::round(clip->Duration() * 1000.0) / 1000.0 : 0.0;
}

void NormaliseLoudness(Clip& clip, double target_rms, double peak_limit) {
  if (clip.samples.empty()) return;
  // RMS over 10 ms windows that are not near-silent, so a long quiet tail does not inflate the gain.
  const size_t win = std::max<size_t>(1, size_t(clip.sample_rate / 100));
  double peak = 0, sum = 0;
  size_t counted = 0;
  for (float s : clip.samples) peak = std::max(peak, double(std::fabs(s)));
  if (peak <= 1e-6) return;
  for (size_t i = 0; i < clip.samples.size(); i += win) {
    double e = 0;
    const size_t end = std::min(clip.samples.size(), i + win);
    for (size_t j = i; j < end; ++j) e += double(clip.samples[j]) * clip.samples[j];
    e /= double(end - i);
    if (std::sqrt(e) > peak * 0.1) {
      sum += e * double(end - i);
      counted += end - i;
    }
  }
  // A lone click in a 220-sample window has an RMS near 0.067 of the peak, so no window counts and
  // the peak stands in.
  const double rms = counted ? std::sqrt(sum / double(counted)) : peak;
  double gain = target_rms / std::max(rms, 1e-9);
  // With target 0.2, RMS 0.05 and peak 0.5 the gain is 4; a limit of 0.9 lowers it to 1.8.
  if (peak * gain > peak_limit) gain = peak_limit / peak;
  for (float& s : clip.samples) s = float(s * gain);
}

void TrimSilence(Clip& clip, float threshold, double pad_seconds) {
  auto& v = clip.samples;
  size_t first = 0, last = v.size();
  while (first < v.size() && std::fabs(v[first]) < threshold) ++first;
  while (last > first && std::fabs(v[last - 1]) < threshold) --last;
  const size_t pad = size_t(pad_seconds * clip.sample_rate);
  // The indices are unsigned, so the comparison keeps a pad longer than the lead-in from wrapping
  // below 0.
  first = first > pad ? first - pad : 0;
  last = std::min(v.size(), last + pad);
  v = std::vector<float>(v.begin() + long(first), v.begin() + long(last));
}

}  // namespace assets
