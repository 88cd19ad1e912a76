import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { appIconSeason, refreshAppIcons } from '../../../frontend/js/app-icon.js';

describe('appIconSeason', () => {
  const cases = [
    ['2027-01-01', 'default'],
    ['2027-08-31', 'default'],
    ['2027-09-01', 'halloween'],
    ['2027-10-31', 'halloween'],
    ['2027-11-01', 'halloween'], // a Monday, but the first one
    ['2027-11-14', 'halloween'],
    ['2027-11-15', 'winter'], // the third Monday of November 2027
    ['2027-12-31', 'winter'],
    ['2026-11-15', 'halloween'], // 1 November 2026 is a Sunday: cut-over on the 16th
    ['2026-11-16', 'winter'],
    ['2022-11-20', 'halloween'], // 1 November 2022 is a Tuesday: cut-over on the 21st
    ['2022-11-21', 'winter'],
  ];
  for (const [day, season] of cases) {
    it(`is ${season} on ${day}`, () => {
      const [year, month, date] = day.split('-').map(Number);
      // Local noon and local midnight: the rule follows the local calendar day.
      assert.equal(appIconSeason(new Date(year, month - 1, date, 12)), season);
      assert.equal(appIconSeason(new Date(year, month - 1, date, 0, 0, 1)), season);
    });
  }
});

describe('refreshAppIcons', () => {
  function element(attribute, value) {
    const attributes = new Map([[attribute, value]]);
    const element = {
      writes: 0,
      getAttribute: (name) => attributes.get(name) ?? null,
      setAttribute: (name, text) => {
        element.writes += 1;
        attributes.set(name, text);
      },
    };
    return element;
  }

  it('points every marked image and the icon link at the season, touching only those that differ', () => {
    const stale = element('src', 'assets/icons/default.png');
    const current = element('src', 'assets/icons/winter.png');
    const link = element('href', 'assets/icons/default.png');
    const doc = {
      querySelectorAll: (selector) => (selector === 'img[data-talvo-app-icon]' ? [stale, current] : []),
      getElementById: (id) => (id === 'talvoAppIcon' ? link : null),
    };
    refreshAppIcons(doc, new Date(2027, 11, 3));
    assert.equal(stale.getAttribute('src'), 'assets/icons/winter.png');
    assert.equal(link.getAttribute('href'), 'assets/icons/winter.png');
    assert.equal(current.writes, 0);
    refreshAppIcons(doc, new Date(2027, 11, 4));
    assert.equal(stale.writes, 1);
    assert.equal(link.writes, 1);
  });
});
