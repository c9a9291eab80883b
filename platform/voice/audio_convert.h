#pragma once
// AudioConvert: the native speech converter between the RIFF WAVE buffer the
// recorder writes and AMR-WB in its storage format ("#!AMR-WB\n" followed by
// one frame after another, each led by its table-of-contents byte), over
// vo-amrwbenc (encoding) and opencore-amrwb (decoding).
//
//   int status = 0, amrSize = 0;
//   std::uint8_t* amr = AudioConvert::convert_wav_to_amrwb(wav, wavSize, status, amrSize);
//   if (status == 0) use(amr, amrSize);
//   AudioConvert::free_memory(amr);             // after every call, success or not
//
// Status 0 is success and the returned block then holds the size given back;
// any other status is a failure (the block may be null). The input stays the
// caller's. Encoding takes 16-bit PCM, one channel at 16,000 Hz; decoding
// gives the same, with a 44-byte header and a "data" chunk, and refuses
// streams longer than MaxDecodeSeconds so that a small hostile input cannot
// grow into a huge buffer.

#include <cstdint>
#include <memory>

namespace Korvane {

class AudioConvert {
 public:
  static constexpr int StatusOk = 0;
  static constexpr int StatusBadInput = 1;      // not a readable WAV / AMR-WB stream
  static constexpr int StatusUnsupported = 2;   // a WAV that is not 16-bit mono 16 kHz PCM
  static constexpr int StatusCodecFailure = 3;  // the codec could not be set up or failed
  static constexpr int StatusTooLong = 4;       // decoded audio would pass MaxDecodeSeconds

  static constexpr int SampleRate = 16000;
  static constexpr int FrameSamples = 320;  // 20 ms
  static constexpr int MaxDecodeSeconds = 120;

  static std::uint8_t* convert_wav_to_amrwb(const std::uint8_t* wavSrc, int wavSrcSize, int& status,
                                            int& amrSize);
  static std::uint8_t* convert_amrwb_to_wav(const std::uint8_t* amrSrc, int amrSrcSize, int& status,
                                            int& wavSize);
  static void free_memory(void* ptr);
};

// A block returned by AudioConvert, handed back to free_memory when it goes.
struct AudioConvertFree {
  void operator()(std::uint8_t* p) const { AudioConvert::free_memory(p); }
};
using AudioConvertBlock = std::unique_ptr<std::uint8_t, AudioConvertFree>;

}  // namespace Korvane
