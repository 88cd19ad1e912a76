// The two ways a sequence names its frames (combined ids or split lists),
// normalised into frame references and delays; the frame fields written back;
// the animation archive document; and a sequence's playback timeline.

const SKIPPED = 0xffffffff;

function numbers(values) {
  return Array.isArray(values)
    ? values.filter((value) => typeof value === 'number' || (typeof value === 'string' && value.trim() !== ''))
      .map(Number).filter(Number.isFinite).map(Math.trunc)
    : [];
}

function delayAt(delays, index) {
  if (index < delays.length) return delays[index];
  return delays.length > 0 ? delays[delays.length - 1] : 1;
}

export function isCombinedForm(fields) {
  return fields?.hasVornFrames === true || numbers(fields?.vornFrameIds).length > 0;
}

// -> { format: 'vorn' | 'split', frames: [{ archive, file }], delays, loopCount }
export function normalizeSequenceFrames(fields) {
  const source = fields ?? {};
  const frames = [];
  const delays = [];
  const loopCount = source.loopCount ?? -1;
  if (isCombinedForm(source)) {
    const durations = numbers(source.vornFrameDurations);
    numbers(source.vornFrameIds).forEach((id, index) => {
      const value = id >>> 0;
      if (value === SKIPPED) return;
      frames.push({ archive: value >>> 16, file: value & 0xffff });
      delays.push(delayAt(durations, index));
    });
    return { format: 'vorn', frames, delays, loopCount };
  }
  const files = numbers(source.primaryFrameIds);
  const bases = numbers(source.frameBases);
  const frameDelays = numbers(source.frameDelays);
  files.forEach((file, index) => {
    // A short list of archives means the first one serves every frame.
    const archive = bases.length >= files.length ? bases[index] : bases[0];
    if (archive === undefined || archive < 0 || file < 0 || file === 65535) return;
    frames.push({ archive, file });
    delays.push(delayAt(frameDelays, index));
  });
  return { format: 'split', frames, delays, loopCount };
}

export function paddedDelays(delays, count) {
  const source = numbers(delays);
  return Array.from({ length: count }, (_, index) => delayAt(source, index));
}

export function writeSequenceFrameFields(fields, format, frames, delays) {
  const padded = paddedDelays(delays, frames.length);
  if (format === 'vorn') {
    return {
      ...fields,
      vornFrameIds: frames.map(({ archive, file }) => (archive & 0xffff) * 65536 + (file & 0xffff)),
      vornFrameDurations: padded,
      hasVornFrames: true,
    };
  }
  return {
    ...fields,
    primaryFrameIds: frames.map(({ file }) => file),
    frameBases: frames.map(({ archive }) => archive),
    frameDelays: padded,
    hasFrames: true,
  };
}

// The TOML keys a save rewrites, with their values, for each form.
export function sequenceTomlEntries(fields, format) {
  return format === 'vorn'
    ? [['vornFrameIds', fields.vornFrameIds], ['vornFrameDurations', fields.vornFrameDurations]]
    : [['primaryFrameIds', fields.primaryFrameIds], ['frameDelays', fields.frameDelays], ['frameBases', fields.frameBases]];
}

export function parseAnimArchive(text, id) {
  let archive = null;
  try {
    archive = typeof text === 'string' ? JSON.parse(text) : text;
  } catch {
    archive = null;
  }
  const base = archive?.base;
  if (!base || typeof base !== 'object' || !archive.frames || typeof archive.frames !== 'object') {
    throw new Error(`animation archive ${id} is malformed`);
  }
  return {
    id,
    baseId: archive.baseId,
    jointCount: Number(base.jointCount) || 0,
    frameMaps: Array.isArray(base.frameMaps) ? base.frameMaps : [],
    frames: archive.frames,
  };
}

export function buildTimeline(frames, archives) {
  return frames.map(({ archive, file }) => {
    const loaded = archives.get(archive);
    if (!loaded) throw new Error(`animation archive ${archive} is not loaded`);
    const transforms = loaded.frames[String(file)];
    if (!Array.isArray(transforms)) throw new Error(`animation archive ${archive} has no frame ${file}`);
    return { archive, file, base: loaded.frameMaps, baseId: loaded.baseId, transforms };
  });
}

// fetchArchive(id) resolves to the archive's JSON text.
export async function loadSequencePlayback(fields, fetchArchive) {
  const normalized = normalizeSequenceFrames(fields);
  if (normalized.frames.length === 0) throw new Error('sequence has no playable frames');
  const ids = [...new Set(normalized.frames.map(({ archive }) => archive))];
  const loaded = await Promise.all(ids.map(async (id) => parseAnimArchive(await fetchArchive(id), id)));
  const archives = new Map(loaded.map((archive) => [archive.id, archive]));
  return { ...normalized, archives, timeline: buildTimeline(normalized.frames, archives) };
}

export function cellWidth(delay) {
  return Math.max(18, Math.min(64, 10 + 4 * delay));
}

export const TRANSFORM_NAMES = Object.freeze({ 0: 'pivot', 1: 'translate', 2: 'rotate', 3: 'scale', 5: 'alpha' });
