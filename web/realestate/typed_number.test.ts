import { describe, expect, it } from 'vitest'
import { readTypedNumber } from './typed_number'

describe('a number typed into an editor field', () => {
  it.each([
    // Either mark is the decimal mark.
    ['12,5', {}, 12.5, undefined],
    ['12.5', {}, 12.5, undefined],
    [' 3,25 ', {}, 3.25, undefined],
    [',5', {}, 0.5, undefined],
    ['-1,5', {}, -1.5, undefined],
    // On the way to a number: no note while the user types.
    ['2,', {}, 2, undefined],
    ['2.', {}, 2, undefined],
    // An emptied field.
    ['', {}, 0, undefined],
    ['', { showZero: true }, 0, undefined],
    // Text that does not read whole as one number stores its leading number, and says so.
    ['12,5 tỷ', {}, 12.5, 'Chỉ đọc được số ở đầu; sẽ lưu 12.5'],
    ['1.200,5', {}, 1.2, 'Chỉ đọc được số ở đầu; sẽ lưu 1.2'],
    ['1.200.000', {}, 1.2, 'Chỉ đọc được số ở đầu; sẽ lưu 1.2'],
    ['khoảng 12', {}, 0, 'Không đọc được số; sẽ để trống'],
    ['khoảng 12', { showZero: true }, 0, 'Không đọc được số; sẽ lưu 0'],
    ['-', {}, 0, 'Không đọc được số; sẽ để trống'],
    // A whole-number field cuts a fraction, and says so.
    ['2', { whole: true }, 2, undefined],
    ['2,7', { whole: true }, 2, 'Chỉ nhận số nguyên; sẽ lưu 2'],
    ['0.5', { whole: true }, 0, 'Chỉ nhận số nguyên; sẽ để trống'],
    ['3 phòng', { whole: true }, 3, 'Chỉ đọc được số ở đầu; sẽ lưu 3'],
  ])('%j %j stores %s', (text, rules, value, note) => {
    expect(readTypedNumber(text, rules)).toEqual({ value, ...(note ? { note } : {}) })
  })
})
