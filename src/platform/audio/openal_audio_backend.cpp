/*
 * Plays short clips from whole decoded buffers and long files through small queues of buffers,
 * both on OpenAL sources. open() makes the context current before the object exists, and the
 * OpenAL calls in the other methods rely on that. Ids are positions in the vectors plus one, which
 * leaves 0 free to mean failure. Bus gains are read when a sound's volume is applied, so update()
 * has to run regularly: it passes on later bus changes, refills the stream queues and notices when
 * a stream has ended.
 */
#include "platform/audio/openal_audio_backend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>

namespace vg {

namespace {

// Returns 0 for more than two channels, and the callers turn that into a failed load.
int format_for(int channels) {
  if (channels == 1) return AL_FORMAT_MONO16;
  if (channels == 2) return AL_FORMAT_STEREO16;
  return 0;
}

unsigned new_source() {
  ALuint source = 0;
  // OpenAL keeps an error until it is read, so a stale one is cleared first; otherwise it would
  // look like a failure of alGenSources.
  alGetError();
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) return 0;
  // Positions are never used: distances are worked out by the game.
  alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
  return source;
}

}  // namespace

using audio_detail::safe_pitch;
using audio_detail::slot;

std::unique_ptr<OpenAlAudioBackend> OpenAlAudioBackend::open() {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) return nullptr;
  const bool limiter = alcIsExtensionPresent(device, "ALC_SOFT_output_limiter") == ALC_TRUE;
  // A list of key and value pairs ended by 0. It is passed only when the extension is present; a
  // null list asks for the default context.
  ALCint attributes[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
  ALCcontext* context = alcCreateContext(device, limiter ? attributes : nullptr);
  if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return nullptr;
  }
  alDistanceModel(AL_NONE);
  return std::unique_ptr<OpenAlAudioBackend>(new OpenAlAudioBackend(device, context, limiter));
}

OpenAlAudioBackend::OpenAlAudioBackend(void* device, void* context, bool limiter)
    : device_(device), context_(context), limiter_(limiter) {}

// Order matters: OpenAL refuses to delete a buffer that a source still holds, so sources are
// stopped, detached and deleted before their buffers. The context goes after the objects in it,
// and the device last.
OpenAlAudioBackend::~OpenAlAudioBackend() {
  for (auto& s : streams_) {
    alSourceStop(s.source);
    alSourcei(s.source, AL_BUFFER, 0);
    alDeleteSources(1, &s.source);
    alDeleteBuffers(STREAM_BUFFERS, s.buffers.data());
  }
  for (auto& v : voices_) {
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    alDeleteSources(1, &v.source);
  }
  for (auto& c : clips_) alDeleteBuffers(1, &c.buffer);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(static_cast<ALCcontext*>(context_));
  alcCloseDevice(static_cast<ALCdevice*>(device_));
}

// Multiplies the sound's own gain by that of its bus. A result that is not finite becomes silence.
void OpenAlAudioBackend::apply_gain(unsigned source, const std::string& bus, float volume_db) const {
  const float gain = BusMixer::db_to_linear(volume_db) * buses_.effective_gain(bus);
  alSourcef(source, AL_GAIN, std::isfinite(gain) ? gain : 0.0f);
}

ClipId OpenAlAudioBackend::load_clip(const std::string& path) {
  auto sound = decode_sound_file(path);
  if (!sound) return 0;
  const int format = format_for(sound->channels);
  if (format == 0) return 0;
  ALuint buffer = 0;
  alGetError();
  alGenBuffers(1, &buffer);
  if (alGetError() != AL_NO_ERROR) return 0;
  // The size is in bytes: 1000 stereo frames are 2000 samples, or 4000 bytes. OpenAL copies them,
  // so the decoded sound can be dropped on return.
  alBufferData(buffer, format, sound->samples.data(),
               static_cast<ALsizei>(sound->samples.size() * sizeof(std::int16_t)), sound->sample_rate);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &buffer);
    return 0;
  }
  clips_.push_back(Clip{buffer, double(sound->frames) / double(sound->sample_rate)});
  return static_cast<ClipId>(clips_.size());
}

double OpenAlAudioBackend::clip_seconds(ClipId clip) const {
  const Clip* c = slot(clips_, clip);
  return c ? c->seconds : 0.0;
}

VoiceId OpenAlAudioBackend::create_voice(std::string_view bus) {
  const unsigned source = new_source();
  if (source == 0) return 0;
  voices_.push_back(Voice{source, std::string(bus)});
  return static_cast<VoiceId>(voices_.size());
}

// Restarts the voice, cutting off what it was playing. An unknown voice or clip returns before
// that, so a sound already playing goes on.
void OpenAlAudioBackend::voice_start(VoiceId voice, ClipId clip, float volume_db, float pitch) {
  Voice* v = slot(voices_, voice);
  const Clip* c = slot(clips_, clip);
  if (!v || !c) return;
  // A source refuses a new buffer while it plays, so the stop has to come first.
  alSourceStop(v->source);
  alSourcei(v->source, AL_BUFFER, static_cast<ALint>(c->buffer));
  // Kept so that update() can work out the gain again when a bus changes.
  v->volume_db = std::isfinite(volume_db) ? volume_db : BusMixer::MIN_DB;
  apply_gain(v->source, v->bus, v->volume_db);
  alSourcef(v->source, AL_PITCH, safe_pitch(pitch));
  alSourcePlay(v->source);
}

void OpenAlAudioBackend::voice_stop(VoiceId voice) {
  if (Voice* v = slot(voices_, voice)) alSourceStop(v->source);
}

bool OpenAlAudioBackend::voice_playing(VoiceId voice) const {
  const Voice* v = slot(voices_, voice);
  if (!v) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(v->source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

// The reader and format are checked before OpenAL objects are made, so those early returns have
// nothing to release. The stream stays silent until stream_play() fills its queue.
StreamId OpenAlAudioBackend::open_stream(const std::string& path, std::string_view bus) {
  auto reader = std::make_unique<SoundStreamReader>();
  if (!reader->open(path)) return 0;
  const int format = format_for(reader->info().channels);
  if (format == 0) return 0;
  Stream s;
  s.source = new_source();
  if (s.source == 0) return 0;
  alGetError();
  alGenBuffers(STREAM_BUFFERS, s.buffers.data());
  if (alGetError() != AL_NO_ERROR) {
    alDeleteSources(1, &s.source);
    return 0;
  }
  s.reader = std::move(reader);
  s.bus = std::string(bus);
  s.format = format;
  apply_gain(s.source, s.bus, s.volume_db);
  streams_.push_back(std::move(s));
  return static_cast<StreamId>(streams_.size());
}

void OpenAlAudioBackend::stream_set_looping(StreamId stream, bool looping) {
  if (Stream* s = slot(streams_, stream)) s->looping = looping;
}

// Loads the next chunk into a buffer that is not in the queue and queues it; false means nothing
// was queued. A short read still plays but marks the end, so later calls stop here until
// reset_queue() clears the mark.
bool OpenAlAudioBackend::fill(Stream& s, unsigned buffer) {
  if (s.finished_reading) return false;
  const int channels = s.reader->info().channels;
  scratch_.resize(static_cast<std::size_t>(STREAM_CHUNK_FRAMES) * static_cast<std::size_t>(channels));
  const std::int64_t got = s.reader->read(scratch_.data(), STREAM_CHUNK_FRAMES, s.looping);
  if (got < STREAM_CHUNK_FRAMES) s.finished_reading = true;
  if (got <= 0) return false;
  alBufferData(buffer, s.format, scratch_.data(), static_cast<ALsizei>(got * channels * sizeof(std::int16_t)),
               s.reader->info().sample_rate);
  alSourceQueueBuffers(s.source, 1, &buffer);
  return true;
}

void OpenAlAudioBackend::reset_queue(Stream& s) {
  alSourceStop(s.source);
  alSourcei(s.source, AL_BUFFER, 0);  // unqueues everything
  s.finished_reading = false;
}

void OpenAlAudioBackend::stream_play(StreamId stream) {
  Stream* s = slot(streams_, stream);
  if (!s) return;
  reset_queue(*s);
  s->reader->rewind();
  // A short file may not need all the buffers: 10000 frames fill one with 8192 and a second with
  // 1808, and the third call ends the loop.
  for (unsigned buffer : s->buffers)
    if (!fill(*s, buffer)) break;
  s->playing = true;
  alSourcePlay(s->source);
}

void OpenAlAudioBackend::stream_stop(StreamId stream) {
  Stream* s = slot(streams_, stream);
  if (!s) return;
  reset_queue(*s);
  s->playing = false;
}

bool OpenAlAudioBackend::stream_playing(StreamId stream) const {
  const Stream* s = slot(streams_, stream);
  // Uses the flag and not the source's state, so a queue that ran dry for a moment does not count
  // as the end.
  return s && s->playing;
}

void OpenAlAudioBackend::stream_set_volume_db(StreamId stream, float db) {
  Stream* s = slot(streams_, stream);
  // Unlike voice_start(), a value that is not finite is ignored and the former volume stays.
  if (!s || !std::isfinite(db)) return;
  s->volume_db = db;
  apply_gain(s->source, s->bus, db);
}

void OpenAlAudioBackend::stream_set_pitch(StreamId stream, float pitch) {
  if (Stream* s = slot(streams_, stream)) alSourcef(s->source, AL_PITCH, safe_pitch(pitch));
}

void OpenAlAudioBackend::update(double) {
  if (applied_revision_ != buses_.revision()) {
    applied_revision_ = buses_.revision();
    for (const auto& v : voices_) apply_gain(v.source, v.bus, v.volume_db);
    for (const auto& s : streams_) apply_gain(s.source, s.bus, s.volume_db);
  }
  for (auto& s : streams_) {
    if (!s.playing) continue;
    ALint processed = 0;
    alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
      ALuint buffer = 0;
      alSourceUnqueueBuffers(s.source, 1, &buffer);
      // At the end of the file the buffer stays out of the queue, but its name remains in
      // s.buffers for the next stream_play().
      fill(s, buffer);
    }
    // Read after the refill, so that fresh buffers count: a stopped source with some queued is
    // resumed, one with none has finished.
    ALint queued = 0;
    ALint state = AL_STOPPED;
    alGetSourcei(s.source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(s.source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) {
      if (queued > 0)
        alSourcePlay(s.source);  // ran dry during a long frame: carry on
      else
        s.playing = false;
    }
  }
}

}  // namespace vg
