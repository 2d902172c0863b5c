// The professor's voice: clips queued by the screens play one after the other
// on a sound device of their own (ids 9000 to 9999, every id playing the
// current clip), and a loudness envelope of the playing clip, read 300 ms ahead
// of the playing position, moves the professor's mouth and ducks the music.
//
// The envelope holds, per millisecond, the peak loudness of that millisecond's
// samples (both 8- and 16-bit, every channel), normalised to 0..255 over the
// clip, not the last raw data byte: a raw byte of a 16-bit clip is half a
// sample and one of an 8-bit clip the waveform, so the mouth would not follow
// the voice. A clip claiming more than an hour gets none.
#pragma once

#include <cstdint>

struct VoiceRequest {
  int32_t clip = 0;  // 0..12, a row of the clip table
  int32_t number = 0;
  int32_t delay = 0;      // ms, counted once the request heads the queue and the voice is idle
  int32_t startTime = 0;  // ms of the clock when it may start; 0 until it heads the queue
};

// The file of a clip: the table's format with base + number, in a static text
// the next call overwrites; null for a clip outside 0..12.
const char* VoiceClipFileName(int32_t clip, int32_t number);

// 1: alone in the queue without delay, served at once; -1: waits; 0: refused
// (clip outside 0..12, or no such file loose or in a volume).
int32_t QueueVoiceClip(int32_t clip, int32_t number, int32_t delayMs);
// Per frame: starts the head clip once the voice is idle and its delay has run.
void UpdateVoiceQueue();
// Stops the voice sound and drops the envelope.
void StopVoiceClip();
// StopVoiceClip and an empty queue.
void StopVoice();
// 0..255, the loudness 300 ms ahead of the playing position; -1 when no clip plays.
int32_t GetVoiceLevel();
// The voice device for first .. first + count; false when no DirectSound
// device exists, when the range is taken (GKLastError 13) or the device cannot
// be made (8).
bool CreateVoiceDevice(int32_t first, int32_t count);

// The file of the clip last taken from the queue ("" before any): every id of
// the voice device plays it.
const char* GetVoiceFileName();
// Makes the StreamingVoiceDevice for base .. base + count and counts it as a
// DirectSound instance: 1, or 0 with GKLastError 8. Only while DirectSound
// devices exist (CreateVoiceDevice checks).
int32_t CreateStreamingVoiceDevice(int32_t base, int32_t count);

// The envelope of the current clip (one entry per ms), and its length.
const uint8_t* GetVoiceEnvelope(int32_t* lengthMs);
// Builds the envelope of a wave file as the queue does for each clip it
// starts; false (and no envelope) when the file does not read as a wave.
bool BuildVoiceEnvelope(const char* name);
// Requests waiting, the head first.
int32_t VoiceQueueLength();

// Tests: an empty queue, no envelope, no current file.
void ResetVoice();
