// The services' change history of the studio's content: one commit per edit,
// newest first, each naming the files it touched and what they held before, so a
// single-file commit can be reverted (which is itself a new commit).

import { createHash } from 'node:crypto';

// Files listed per commit at most; a longer list is cut and marked truncated.
export const MAX_LISTED_FILES = 20;

export class ContentHistory {
  #commits = [];
  #count = 0;

  // seed: oldest last, as a log reads: { subject, files, when }.
  constructor(seed = []) {
    for (const commit of [...seed].reverse()) this.commit(commit.subject, commit.files, {}, commit.when);
  }

  get head() { return this.#commits[0]?.sha ?? ''; }

  // before: path -> what the file held before this commit (undefined: unknown).
  commit(subject, files, before = {}, when = new Date().toISOString()) {
    this.#count += 1;
    const sha = createHash('sha1').update(`${this.#count}\0${subject}\0${files.join('\0')}`).digest('hex');
    this.#commits.unshift({
      sha, subject, files: [...files], before, when,
      author_name: 'Demo Staff', author_email: 'staff@talvo.test',
    });
    return sha;
  }

  find(sha) { return this.#commits.find((c) => c.sha === sha) ?? null; }

  // One page of the log, newest first, starting after `cursor` (a sha), optionally
  // only commits touching `path`.
  page({ limit, cursor = '', path = '' }) {
    let list = path ? this.#commits.filter((c) => c.files.includes(path)) : this.#commits;
    if (cursor) {
      const at = list.findIndex((c) => c.sha === cursor);
      list = at < 0 ? [] : list.slice(at + 1);
    }
    const entries = list.slice(0, limit).map((c) => ({
      sha: c.sha,
      short_sha: c.sha.slice(0, 7),
      author_name: c.author_name,
      author_email: c.author_email,
      when: c.when,
      subject: c.subject,
      files: c.files.slice(0, MAX_LISTED_FILES),
      file_count: c.files.length,
      files_truncated: c.files.length > MAX_LISTED_FILES,
      revertable: c.files.length === 1 && !c.subject.startsWith('initial:'),
    }));
    const hasMore = list.length > limit;
    return { head: this.head, entries, has_more: hasMore, next_cursor: hasMore ? entries.at(-1).sha : '' };
  }
}
