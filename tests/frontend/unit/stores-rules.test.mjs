// The stores editor's rules: typed inputs cleaned and clamped, the slot rules
// with their minimum prices, the save payload and the conflict message.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import {
  currencyChoices, digitsOnly, editorSlot, itemIdValue, minimumSellPrice, npcIdValue, restockValue, saveFailure,
  savePayload, sellBackText, sellBackValue, shopName, shownRestock, slotProblem, wholeNumber,
} from '../../../frontend/js/studio/stores-rules.js';

describe('stores editor rules', () => {
  it('cleans typed numbers', () => {
    assert.deepEqual(['-5', '12a3', '', '-', '99999999999999'].map(sellBackValue), [-1, 123, 0, -1, 2147483647]);
    assert.deepEqual(['-5', '12a3', '123456789012'].map(sellBackText), ['-1', '123', '12345678901']);
    assert.deepEqual(['0', '9999', '', '60', '12a'].map(restockValue), [1, 3600, 1, 60, 12]);
    assert.deepEqual(['12a3', '', '99999999999', '-4'].map(wholeNumber), [123, 0, 2147483647, 4]);
    assert.deepEqual([npcIdValue('1234567'), itemIdValue('4x151'), digitsOnly('a1b2', 5)], [12345, 4151, '12']);
    assert.deepEqual([shopName(`  ${'x'.repeat(100)} `).length, shownRestock(0), shownRestock(undefined), shownRestock(60)],
      [80, 10, 10, 60]);
  });

  it('applies the slot rules with the minimum of an unchanged item only', () => {
    const loaded = { itemId: 1351, minimumAllowedSellPrice: 14, configuredSellFloor: 12 };
    const slot = { ...editorSlot(loaded), sellPrice: 13, buyPrice: -1 };
    const cases = [
      [slot, 14, 'player purchase price must be at least 14'],
      [{ ...slot, loaded: { ...loaded, minimumAllowedSellPrice: 0 } }, 12, null],
      [{ ...slot, itemId: 1265 }, 0, null],
      [{ ...editorSlot(null), itemId: 1, sellPrice: 0, buyPrice: 0 }, 0, null],
      [{ ...slot, sellPrice: 20, buyPrice: 21 }, 14, 'player sell-back price cannot exceed player purchase price'],
      [{ ...slot, sellPrice: 20, buyPrice: 20 }, 14, null],
    ];
    for (const [c, minimum, problem] of cases) assert.deepEqual([minimumSellPrice(c), slotProblem(c)], [minimum, problem]);
  });

  it('sends the slots renumbered in order with the loaded revision', () => {
    const header = { name: ' Axes ', npcId: 519, currency: 'COINS', canBuyFromPlayer: true, canSellToPlayer: false,
      restockIntervalSeconds: 0 };
    const slots = [{ itemId: 5, amount: 1, buyPrice: -1, sellPrice: 3, loaded: { position: 4 } }, { itemId: 6, amount: 2, buyPrice: 0, sellPrice: 1 }];
    assert.deepEqual(savePayload(header, slots, 'r7'), {
      expectedRevision: 'r7', name: 'Axes', npcId: 519, currency: 'COINS', canBuyFromPlayer: true, canSellToPlayer: false,
      restockIntervalSeconds: 1, items: [{ position: 0, itemId: 5, amount: 1, buyPrice: -1, sellPrice: 3 },
        { position: 1, itemId: 6, amount: 2, buyPrice: 0, sellPrice: 1 }],
    });
    assert.deepEqual([currencyChoices(null, 'TOKKUL'), currencyChoices({ currencies: ['COINS', 'TOKKUL'] }, 'TOKKUL')],
      [['TOKKUL'], ['COINS', 'TOKKUL']]);
  });

  it('shows a revision conflict as a reload request', () => {
    const conflict = 'Live shop configuration changed first. Reload, review, and save again.';
    assert.deepEqual([saveFailure('shop_revision_changed: x'), saveFailure('409: shop_configuration_changed'),
      saveFailure('name is required')], [conflict, conflict, 'Save failed: name is required']);
  });
});
