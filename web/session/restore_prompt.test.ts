import { describe, expect, it } from 'vitest'
import type { Part } from '../client/types'
import { restorePromptFromParts, selectionFromFileUrl } from './restore_prompt'

let n = 0
const base = () => ({ id: `prt_${++n}`, messageID: 'msg_1', sessionID: 'ses_1' })
const text = (value: string, extra: Record<string, unknown> = {}): Part => ({ ...base(), type: 'text', text: value, ...extra })
const fileMention = (value: string, start: number, url = `file:///w/${value.slice(1)}`, path?: string): Part => ({
  ...base(),
  type: 'file',
  mime: 'text/plain',
  url,
  source: { type: 'file', text: { value, start, end: start + value.length }, ...(path ? { path } : {}) },
})
const agentMention = (name: string, start: number): Part => ({
  ...base(),
  type: 'agent',
  name,
  source: { value: `@${name}`, start, end: start + name.length + 1 },
})
const image: Part = {
  id: 'prt_img',
  messageID: 'msg_1',
  sessionID: 'ses_1',
  type: 'file',
  mime: 'image/png',
  url: 'data:image/png;base64,AAAA',
  filename: 'shot.png',
}
const summary = (parts: ReturnType<typeof restorePromptFromParts>) =>
  parts.map((p) =>
    p.type === 'image'
      ? `image:${p.id}:${p.filename}`
      : `${p.type}:${p.content}@${p.start}-${p.end}${p.type === 'file' ? `:${p.path}` : ''}`,
  )

describe('restorePromptFromParts', () => {
  it.each<[string, Part[], string[], { directory?: string }?]>([
    ['an image alone gives an empty text part and the image', [image], ['text:@0-0', 'image:prt_img:shot.png']],
    ['an image without a name is an "attachment"', [{ ...image, filename: undefined }], ['text:@0-0', 'image:prt_img:attachment']],
    [
      'mentions in place, an absolute path under the directory made relative',
      [text('see @/w/src/a.ts and @build now'), fileMention('@/w/src/a.ts', 4), agentMention('build', 21)],
      ['text:see @0-4', 'file:@/w/src/a.ts@4-16:src/a.ts', 'text: and @16-21', 'agent:@build@21-27', 'text: now@27-31'],
      { directory: '/w' },
    ],
    [
      'a mention whose place moved is found again from the read position',
      [text('xx @a.ts'), fileMention('@a.ts', 0)],
      ['text:xx @0-3', 'file:@a.ts@3-8:a.ts'],
    ],
    [
      'a mention whose value is gone is dropped and the text left alone',
      [text('plain text'), fileMention('@gone.ts', 0)],
      ['text:plain text@0-10'],
    ],
    [
      'two mentions with one value match in order',
      [text('@a.ts @a.ts'), fileMention('@a.ts', 50), fileMention('@a.ts', 60)],
      ['file:@a.ts@0-5:a.ts', 'text: @5-6', 'file:@a.ts@6-11:a.ts'],
    ],
    [
      'a value without "@" takes the source path',
      [text('open notes'), fileMention('notes', 5, 'file:///w/docs/notes.md', '/w/docs/notes.md')],
      ['text:open @0-5', 'file:notes@5-10:docs/notes.md'],
      { directory: '/w/' },
    ],
    [
      'synthetic and ignored texts never supply the base text',
      [
        text('short'),
        text('a much longer synthetic text', { synthetic: true }),
        text('an even longer ignored text here', { ignored: true }),
      ],
      ['text:short@0-5'],
    ],
    ['on equal length the earlier text wins', [text('first'), text('again')], ['text:first@0-5']],
    [
      'a file by reference without a source is not restored',
      [text('hi'), { ...base(), type: 'file', mime: 'text/plain', url: 'file:///w/a.ts', filename: 'a.ts' }],
      ['text:hi@0-2'],
    ],
    ['an empty or misplaced mention is skipped', [text('ab'), { ...fileMention('', 0) }, { ...agentMention('x', -1) }], ['text:ab@0-2']],
    ['positions count UTF-16 code units', [text('😀 @a.ts'), fileMention('@a.ts', 3)], ['text:😀 @0-3', 'file:@a.ts@3-8:a.ts']],
  ])('%s', (_name, parts, expected, options) => {
    expect(summary(restorePromptFromParts(parts, options))).toEqual(expected)
  })

  it('carries the line selection of the file URL', () => {
    const restored = restorePromptFromParts([text('@a.ts'), fileMention('@a.ts', 0, 'file:///w/a.ts?start=3&end=9')])
    expect(restored[0]).toMatchObject({ type: 'file', selection: { startLine: 3, endLine: 9, startChar: 0, endChar: 0 } })
  })

  it.each([
    ['file:///a.ts', undefined],
    ['file:///a.ts?start=3&end=9', { startLine: 3, endLine: 9, startChar: 0, endChar: 0 }],
    ['file:///a.ts?x=1', { startLine: 0, endLine: 0, startChar: 0, endChar: 0 }],
    ['file:///a.ts?start=&end=4', { startLine: 0, endLine: 4, startChar: 0, endChar: 0 }],
    ['file:///a.ts?start=one&end=4', undefined],
    ['file:///a%3Fb.ts?start=1&end=2', { startLine: 1, endLine: 2, startChar: 0, endChar: 0 }],
  ])('selection of %s', (url, selection) => {
    expect(selectionFromFileUrl(url)).toEqual(selection)
  })
})
