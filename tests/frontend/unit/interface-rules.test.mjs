// The interface editor's pure parts: the stage's plan (placement, cycles,
// opacity, text lines, sprites, model placeholders, tooltips), the tree
// loader, the inspector's stored values and the dirty save.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  colourText, colourValue, definitionOf, listRow, modelMedia, modelSource, opacityAlpha, parseEdit, rootPlacement,
  storedValue, textLines,
} from '../../../frontend/js/studio/interface/interface-rules.js';
import { saveDirty } from '../../../frontend/js/studio/interface/interface-save.js';
import { MAX_DEPTH, loadTree, planStage, widgetAt } from '../../../frontend/js/studio/interface/interface-stage.js';

const container = (id, children, extra = {}) => ({
  interfaceId: id, type: 0, width: 100, height: 80, children: children.map((c) => c[0]),
  childX: children.map((c) => c[1]), childY: children.map((c) => c[2]), ...extra,
});

describe('stage plan', () => {
  it('places the root centred in its region, never above or left of it, and at least 32 x 32', () => {
    for (const [region, def, expected] of [
      ['Screen', { width: 200, height: 100 }, { x: 156, y: 117, width: 200, height: 100 }],
      ['Inventory', { width: 600, height: 400 }, { x: 0, y: 0, width: 600, height: 400 }],
      ['Chatbox', { width: 0, height: 10 }, { x: 223, y: 32, width: 32, height: 32 }],
      ['Fullscreen', {}, { x: 366, y: 235, width: 32, height: 32 }],
    ]) {
      assert.deepEqual(rootPlacement(region, def), expected, region);
    }
  });

  it('draws every id once and ends on cycles: a self-parented root and a child naming an ancestor', () => {
    const defs = new Map([
      [5, container(5, [[5, 0, 0], [6, 10, 20], [6, 30, 30]], { parentId: 5 })],
      [6, container(6, [[5, 1, 1], [7, 2, 3]])],
      [7, { type: 3, width: 4, height: 4, isFilled: true, disabledColor: 0xff0000 }],
    ]);
    const steps = planStage(5, defs, { region: 'Inventory' });
    assert.deepEqual(steps.map((s) => [s.id, s.kind, s.x, s.y]), [
      [5, 'frame', 45, 90], [6, 'frame', 55, 110], [7, 'fill', 57, 113],
    ]);
    assert.equal(steps[2].colour, '#ff0000');
  });

  it('cuts a chain deeper than the cap', () => {
    const defs = new Map();
    for (let id = 0; id < MAX_DEPTH + 10; id += 1) defs.set(id, container(id, [[id + 1, 1, 1]]));
    const steps = planStage(0, defs);
    assert.equal(steps.length, MAX_DEPTH + 1);
  });

  it('maps opacity to alpha and splits text at line feeds and at a literal backslash-n', () => {
    assert.deepEqual([0, 128, 255, 256].map(opacityAlpha), [1, 0.5, 1 / 256, 1]);
    assert.deepEqual(textLines('Hello\\nworld'), ['Hello', 'world']);
    assert.deepEqual(textLines('a\nb\\nc'), ['a', 'b', 'c']);
    const defs = new Map([[1, container(1, [[2, 0, 0]])], [2, {
      type: 4, width: 50, height: 20, opacity: 128, disabledMessage: 'Two\\nlines', fontIndex: 2, centerText: true,
    }]]);
    const text = planStage(1, defs)[1];
    assert.equal(text.alpha, 0.5);
    assert.deepEqual(text.lines, ['Two', 'lines']);
    assert.equal(text.font, 'bold 12px monospace');
    assert.equal(text.colour, '#ffeb3b', 'no colour given');
    assert.equal(text.centred, true);
  });

  it('fetches named sprites only, shows tooltips only when asked, and names unknown types', () => {
    const defs = new Map([[1, container(1, [[2, 0, 0], [3, 0, 0], [4, 0, 0], [5, 0, 0]])],
      [2, { type: 5, spriteDisabledName: '#123' }], [3, { type: 5, spriteEnabledName: 'logo' }],
      [4, { type: 8, disabledMessage: '' }], [5, { type: 12 }]]);
    const hidden = planStage(1, defs);
    assert.deepEqual(hidden.slice(1).map((s) => [s.kind, s.fetched ?? s.text]),
      [['sprite', false], ['sprite', true], ['unknown', '? type=12']]);
    const shown = planStage(1, defs, { showTooltips: true });
    assert.deepEqual(shown.find((s) => s.kind === 'tooltip').text, '(tooltip)');
  });

  it('reads a model widget\'s media and names its placeholder', () => {
    const table = [
      [{ mediaType: 1, mediaID: 77, defaultMediaType: 2 }, { mediaType: 1, mediaId: 77 }, 'model #77', { modelId: 77 }],
      [{ defaultMediaType: 2, disabledMediaId: 9 }, { mediaType: 2, mediaId: 9 }, 'npc #9', { avatar: true }],
      [{}, { mediaType: 0, mediaId: -1 }, 'player', { avatar: true }],
      [{ disabledMediaType: 4, mediaId: 3 }, { mediaType: 4, mediaId: 3 }, 'model (type 4)', null],
      [{ mediaType: 1 }, { mediaType: 1, mediaId: -1 }, 'model #-1', null],
    ];
    for (const [def, media, label, source] of table) {
      assert.deepEqual(modelMedia(def), media);
      const step = planStage(1, new Map([[1, container(1, [[2, 0, 0]])], [2, { type: 6, ...def }]]))[1];
      assert.equal(step.label, label);
      assert.deepEqual(modelSource(media.mediaType, media.mediaId), source);
    }
  });

  it('finds the topmost widget under a point', () => {
    const steps = [{ id: 1, x: 0, y: 0, width: 100, height: 100 }, { id: 2, x: 10, y: 10, width: 5, height: 5 }];
    assert.equal(widgetAt(steps, 12, 12), 2);
    assert.equal(widgetAt(steps, 50, 50), 1);
    assert.equal(widgetAt(steps, 150, 50), null);
  });
});

describe('tree loading', () => {
  it('loads each id once, stops at cycles, and keeps going past a failed load', async () => {
    const loads = [];
    const defs = {
      1: container(1, [[1, 0, 0], [2, 0, 0], [3, 0, 0]]), 2: container(2, [[1, 0, 0], [3, 0, 0]]),
    };
    const tree = await loadTree(1, async (id) => {
      loads.push(id);
      if (id === 3) throw new Error('gone');
      return defs[id];
    });
    assert.deepEqual(loads.sort(), [1, 2, 3]);
    assert.deepEqual([...tree.keys()].sort(), [1, 2, 3]);
    assert.equal(tree.get(3), null);
  });
});

describe('inspector values', () => {
  it('stores each kind as its type', () => {
    for (const [kind, raw, stored] of [
      ['bool', true, true], ['bool', 'on', false], ['colour', '#FF8000', 0xff8000], ['colour', 'red', 0],
      ['colour', '#12345', 0], ['int', '42', 42], ['int', '', 0], ['int', '-7x', -7], ['text', 'Hi', 'Hi'],
    ]) {
      assert.deepEqual(storedValue(kind, raw), stored, `${kind} ${raw}`);
    }
    assert.equal(colourText(0xff8000), '#ff8000');
    assert.equal(colourText(0), '');
    assert.equal(colourValue(colourText(0x00000f)), 0x00000f);
  });

  it('reads the definition from "def", else from the "json" text', () => {
    assert.deepEqual(definitionOf({ def: { a: 1 }, json: '{"a":2}' }), { a: 1 });
    assert.deepEqual(definitionOf({ def: null, json: '{"a":2}' }), { a: 2 });
    assert.equal(definitionOf({ json: '[1]' }), null);
    assert.equal(definitionOf({ json: '{' }), null);
    assert.match(parseEdit('{"a":').error, /^Invalid JSON: /);
    assert.deepEqual(parseEdit('{"a":1}').value, { a: 1 });
  });

  it('shows a list row with its root mark and a label cut at 36 characters', () => {
    const row = listRow({ id: 4, parent: 4, type: 4, label: 'x'.repeat(40), has_children: true });
    assert.deepEqual(row, { id: '4', type: 'label', parent: '4', root: true, label: 'x'.repeat(36), children: true });
  });
});

describe('dirty save', () => {
  it('saves one after another and keeps a failed definition dirty', async () => {
    const defs = new Map([[1, { a: 1 }], [2, { b: 2 }], [3, { c: 3 }]]);
    const dirty = new Set([1, 2, 3]);
    const sent = [];
    let running = 0;
    const result = await saveDirty(dirty, defs, async (id, text) => {
      running += 1;
      assert.equal(running, 1, 'one save at a time');
      await new Promise((resolve) => { setImmediate(resolve); });
      running -= 1;
      sent.push([id, text]);
      if (id === 2) throw new Error('conflict');
    });
    assert.deepEqual(result, { saved: 2, failed: 1, failures: ['2: conflict'] });
    assert.deepEqual([...dirty], [2]);
    assert.deepEqual(sent[0], [1, '{\n  "a": 1\n}']);
  });
});

describe('label deploy', async () => {
  const { gateLine, publishOutcome, readPreview } = await import('../../../frontend/js/studio/interface/interface-deploy.js');
  const safe = {
    safe_to_publish: true, pending_edits: 1, plan_token: 'tok', live_archive_sha256: 'a'.repeat(64),
    planned_archive_sha256: 'b'.repeat(64),
    gates: { base_round_trip: true, known_bootstrap: true, candidate_text_only: true, candidate_round_trip: true,
      manifest_matches_live: true },
  };

  it('goes on only with a safe plan that changes something and carries a token', () => {
    const go = readPreview(7, safe);
    assert.equal(go.token, 'tok');
    assert.match(go.prompt, /aaaaaaaaaaaaaaaa → planned bbbbbbbbbbbbbbbb\./);
    assert.doesNotMatch(go.prompt, /a{17}/);
    assert.match(go.prompt, /Only the enabled and disabled message texts are published/);
    for (const [preview, stop] of [
      [{ ...safe, safe_to_publish: false, publish_blocker: 'a player is online' }, 'a player is online'],
      [{ ...safe, safe_to_publish: false, gates: { ...safe.gates, candidate_text_only: false } },
        'not safe to publish (✓ base_round_trip · ✓ known_bootstrap · ✗ candidate_text_only · ✓ candidate_round_trip · ✓ manifest_matches_live)'],
      [{ ...safe, pending_edits: 0 }, 'The labels of interface 7 are already live.'],
      [{ ...safe, plan_token: '' }, 'verified plan was not issued'],
      [null, 'not safe to publish (✗ base_round_trip · ✗ current_text_only · ✗ candidate_text_only · ✗ candidate_round_trip · ✗ manifest_matches_live)'],
    ]) {
      assert.deepEqual(readPreview(7, preview), { stop });
    }
    assert.equal(gateLine({}), '✗ base_round_trip · ✗ current_text_only · ✗ candidate_text_only · ✗ candidate_round_trip · ✗ manifest_matches_live');
  });

  it('counts a reply without "published" as a failure', () => {
    assert.deepEqual(publishOutcome(7, { published: true }), { ok: true, text: 'Published the labels of interface 7.' });
    assert.equal(publishOutcome(7, { ok: true }).ok, false);
    assert.equal(publishOutcome(7, { error: 'stale plan' }).text, 'publish did not complete: stale plan');
  });
});
