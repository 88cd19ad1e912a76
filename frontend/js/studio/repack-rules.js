// The repack panel's rules, without a DOM: which builds are still running,
// which may be saved, and every text the panel shows.

export const POLL_MS = 5000;
const MiB = 1024 * 1024;

export const NO_RAW_IMPORT = 'Using current published PNG sprites and saved indexed-group edits.';
export const BUILD_FAILED = 'Cache build failed. Resolve the reported input and repack again.';
export const SAVE_CANCELED = 'Save canceled. The verified build is still available.';

const count = (value) => (Number.isFinite(value) ? value : 0);
const mib = (bytes) => (count(bytes) / MiB).toFixed(1);

export function rawImportLine(raw) {
  const files = count(raw?.files);
  if (files <= 0) return NO_RAW_IMPORT;
  return `${files.toLocaleString('en-US')} imported raw sprite file${files === 1 ? '' : 's'} · ${mib(raw.bytes)} MiB`;
}

export const isActive = (job) => job?.status === 'queued' || job?.status === 'running';
export const canSave = (job) => job?.status === 'complete' && job?.verified === true;

// 0 to 100 for the progress bar; null when the counts say nothing.
export function progressPercent(job) {
  const done = count(job?.done);
  const total = count(job?.total);
  if (total <= 0) return null;
  return Math.max(0, Math.min(100, Math.round((done / total) * 100)));
}

export function jobLine(job) {
  if (!job) return 'No cache build yet.';
  if (isActive(job)) return `${job.phase ?? job.status} · ${count(job.done)} / ${count(job.total)}`;
  if (job.status === 'complete') {
    return `Build complete: ${count(job.numeric_files)} numeric files, ${count(job.named_files)} named files, `
      + `${count(job.groups)} groups, ${mib(job.bytes)} MiB. Save the build to download it.`;
  }
  return typeof job.error === 'string' && job.error !== '' ? job.error : BUILD_FAILED;
}

export const importProgressText = (progress) => `Importing raw sprites · ${count(progress?.done)} / ${count(progress?.total)}`;

export function importResultText(result) {
  const files = count(result?.files);
  const ignored = count(result?.ignored);
  const text = `Imported ${files} raw sprite file${files === 1 ? '' : 's'}.`;
  return ignored > 0 ? `${text} Skipped ${ignored} other file${ignored === 1 ? '' : 's'}.` : text;
}

export const saveResultText = (path) => (path ? `Full cache build saved: ${path}` : SAVE_CANCELED);
