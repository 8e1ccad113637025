import { describe, expect, it } from 'vitest'
import type { Part } from '../../client/types'
import type { PromptPart } from '../prompt_types'
import { restorePromptFromParts } from '../restore_prompt'
import { buildPromptMessage, fileUrl, type PromptMessageInput } from './message_parts'

const sel = (startLine: number, endLine: number) => ({ startLine, endLine, startChar: 0, endChar: 0 })
// "Fix @src/a.ts and @/etc/b #x.conf with @review" + an image.
const draft: PromptPart[] = [
  { type: 'text', content: 'Fix ', start: 0, end: 4 },
  { type: 'file', path: 'src/a.ts', content: '@src/a.ts', start: 4, end: 13, selection: sel(3, 9) },
  { type: 'text', content: ' and ', start: 13, end: 18 },
  { type: 'file', path: '/etc/b #x.conf', content: '@/etc/b #x.conf', start: 18, end: 33, selection: sel(1, 1) },
  { type: 'text', content: ' with ', start: 33, end: 39 },
  { type: 'agent', name: 'review', content: '@review', start: 39, end: 46 },
  { type: 'image', id: 'img-1', filename: 'shot.png', mime: 'image/png', dataUrl: 'data:image/png;base64,iVBO' },
]

function build(overrides: Partial<PromptMessageInput> = {}) {
  let n = 0
  return buildPromptMessage({
    draft,
    directory: '/work/my project',
    sessionID: 'ses_1',
    agent: 'build',
    model: { providerID: 'zelvo', modelID: 'scripted' },
    contextFiles: [],
    now: 1000,
    // Each id names the order it was drawn in.
    ascending: (kind) => `${kind === 'message' ? 'msg' : 'prt'}_${String(++n).padStart(2, '0')}`,
    ...overrides,
  })
}

describe('buildPromptMessage', () => {
  it('sends text, file pills, agents and images in order, the text part with the greatest id', () => {
    const { messageID, parts } = build()
    expect(messageID).toBe('msg_05')
    expect(parts).toEqual([
      { id: 'prt_06', type: 'text', text: 'Fix @src/a.ts and @/etc/b #x.conf with @review' },
      {
        id: 'prt_01',
        type: 'file',
        mime: 'text/plain',
        url: 'file:///work/my%20project/src/a.ts?start=3&end=9',
        filename: 'a.ts',
        source: { type: 'file', text: { value: '@src/a.ts', start: 4, end: 13 }, path: '/work/my project/src/a.ts' },
      },
      {
        id: 'prt_02',
        type: 'file',
        mime: 'text/plain',
        url: 'file:///etc/b%20%23x.conf?start=1&end=1',
        filename: 'b #x.conf',
        source: { type: 'file', text: { value: '@/etc/b #x.conf', start: 18, end: 33 }, path: '/etc/b #x.conf' },
      },
      { id: 'prt_03', type: 'agent', name: 'review', source: { value: '@review', start: 39, end: 46 } },
      { id: 'prt_04', type: 'file', mime: 'image/png', url: 'data:image/png;base64,iVBO', filename: 'shot.png' },
    ])
  })

  it('makes the optimistic user message with its parts sorted by id', () => {
    const { message, storedParts } = build()
    expect(message).toEqual({
      id: 'msg_05',
      sessionID: 'ses_1',
      role: 'user',
      time: { created: 1000 },
      agent: 'build',
      model: { providerID: 'zelvo', modelID: 'scripted' },
    })
    expect(storedParts.map((p) => [p.id, p.sessionID, p.messageID])).toEqual(
      ['prt_01', 'prt_02', 'prt_03', 'prt_04', 'prt_06'].map((id) => [id, 'ses_1', 'msg_05']),
    )
  })

  it('adds context files after the pills, once per URL, drawing their ids after the agents', () => {
    const { parts } = build({
      contextFiles: [{ path: 'src/a.ts', selection: sel(3, 9) }, { path: 'src/a.ts' }, { path: 'docs/x.md' }, { path: 'docs/x.md' }],
    })
    expect(parts.map((p) => [p.id, p.type, p.url ?? p.name ?? ''])).toEqual([
      ['prt_08', 'text', ''],
      ['prt_01', 'file', 'file:///work/my%20project/src/a.ts?start=3&end=9'],
      ['prt_02', 'file', 'file:///etc/b%20%23x.conf?start=1&end=1'],
      ['prt_04', 'file', 'file:///work/my%20project/src/a.ts'],
      ['prt_05', 'file', 'file:///work/my%20project/docs/x.md'],
      ['prt_03', 'agent', 'review'],
      ['prt_06', 'file', 'data:image/png;base64,iVBO'],
    ])
    expect(parts.find((p) => p.id === 'prt_05')).not.toHaveProperty('source')
  })

  it('sends an image alone with an empty text part', () => {
    const { parts } = build({ draft: [{ type: 'text', content: '', start: 0, end: 0 }, draft[6]] })
    expect(parts.map((p) => [p.type, p.text ?? p.mime])).toEqual([
      ['text', ''],
      ['file', 'image/png'],
    ])
  })

  it('keeps "?", "#", "%" and spaces of a path through the URL and back into a draft', () => {
    const path = 'odd dir/what?#100%.md'
    expect(fileUrl(`/w/${path}`, sel(2, 4))).toBe('file:///w/odd%20dir/what%3F%23100%25.md?start=2&end=4')
    const pill: PromptPart = { type: 'file', path, content: `@${path}`, start: 0, end: path.length + 1, selection: sel(2, 4) }
    const { storedParts } = build({ draft: [pill], directory: '/w' })
    expect(restorePromptFromParts(storedParts as Part[], { directory: '/w' })).toEqual([pill])
  })
})
