// How the editors read a number typed as text. Vietnamese writes the decimal mark as a comma
// ("12,5"), so either mark is the decimal mark. Text that does not read whole as one number
// ("12,5 tỷ", "khoảng 12", "1.200,5") still stores its leading number, or 0, as before; the field
// then says what it will store, so that no figure is saved cut without a word.

export interface TypedNumber {
  /** What the field stores: the leading decimal number, or 0 when there is none. */
  value: number
  /** Why the stored number is not what the text reads as whole, with that number; absent when it is. */
  note?: string
}

export interface NumberRules {
  /** The field holds whole numbers: the number read is cut to its whole part. */
  whole?: boolean
  /** 0 is a value shown in the field; otherwise a field that stores 0 is left empty. */
  showZero?: boolean
}

const LEADING = /^\s*[-+]?(\d+([.,]\d*)?|[.,]\d+)/

/**
 * What a number field stores for the text typed into it (its leading decimal number, "." or "," as
 * the mark, or 0 when it has none), and a note whenever that is not the whole text read as one
 * number. Empty text is an emptied field and needs none. Partway numbers ("2," on the way to "2,5",
 * "2.") read whole, so the note does not flicker while the user types.
 */
export function readTypedNumber(text: string, rules: NumberRules = {}): TypedNumber {
  const match = LEADING.exec(text)
  const read = match ? Number(match[0].replace(',', '.')) : 0
  const value = rules.whole ? Math.trunc(read) : read
  const stored = value === 0 && !rules.showZero ? 'sẽ để trống' : `sẽ lưu ${value}`
  if (text.trim() === '') return { value }
  if (!match) return { value, note: `Không đọc được số; ${stored}` }
  if (text.slice(match[0].length).trim() !== '') return { value, note: `Chỉ đọc được số ở đầu; ${stored}` }
  if (value !== read) return { value, note: `Chỉ nhận số nguyên; ${stored}` }
  return { value }
}
