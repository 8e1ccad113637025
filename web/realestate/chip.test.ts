import { describe, expect, it } from 'vitest'
import { plainLabelTokens, tintStrength, toneTokens, type ToneName } from '../shell/ui/theme/tints'
import { plainClass, toneClass } from './chip'

// The tinted labels are drawn with exactly the tokens the themes' contrast test checks.
describe('tinted labels', () => {
  it.each(Object.keys(toneTokens) as ToneName[])('%s uses the checked tokens and strengths', (tone) => {
    const { text, tint } = toneTokens[tone]
    expect(toneClass(tone).split(' ').sort()).toEqual([`bg-${tint}/${tintStrength.badge * 100}`, `text-${text}`])
    expect(toneClass(tone, 'faint').split(' ').sort()).toEqual([`bg-${tint}/${tintStrength.faint * 100}`, `text-${text}`])
    expect(toneClass(tone, 'toggle').split(' ').sort()).toEqual([
      `bg-${tint}/${tintStrength.toggle * 100}`,
      `border-${text}`,
      `text-${text}`,
    ])
  })

  it('draws plain labels in base text on the raised surface', () => {
    expect(plainClass).toBe(`bg-${plainLabelTokens.surface} text-${plainLabelTokens.text}`)
  })
})
