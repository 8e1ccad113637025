import { cleanup, fireEvent, render } from '@solidjs/testing-library'
import { createSignal } from 'solid-js'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { MarkedProvider } from '../session/renderers'
import { ToolRegistry, type ToolRenderProps } from '../session/tools/tool_registry'
import { databaseMarkdown } from './tool_cards'

afterEach(cleanup)

const TABLE = '| Mã | Giá |\n|---|---|\n| L-001 | 3.5 tỷ |'

function renderCard(over: Partial<ToolRenderProps> & { tool: string }) {
  const [output, setOutput] = createSignal(over.output)
  const Card = ToolRegistry.render(over.tool)
  if (!Card) throw new Error(`no card for ${over.tool}`)
  render(() => (
    <MarkedProvider>
      <Card input={{}} metadata={{}} status="completed" forceOpen={false} {...over} output={output()} />
    </MarkedProvider>
  ))
  return { setOutput }
}

const q = (css: string) => document.querySelector(css)
const title = () => q('[data-slot="basic-tool-tool-title"]')?.textContent
const subtitle = () => q('[data-slot="basic-tool-tool-subtitle"]')?.textContent ?? null
const open = () => fireEvent.click(q('[data-slot="collapsible-trigger"]')!)
const drawn = (css: string) =>
  vi.waitFor(() => expect(q(`[data-component="tool-output"] [data-component="markdown"] ${css}`)).not.toBeNull(), { timeout: 10_000 })

describe('database card text', () => {
  it.each([
    ['no sql, no output: an empty sql block', undefined, undefined, '```sql\n\n```'],
    ['output follows the block after a blank line', 'SELECT 1', TABLE, `\`\`\`sql\nSELECT 1\n\`\`\`\n\n${TABLE}`],
    [
      'a backtick run in the sql gets a longer fence',
      'SELECT * FROM `listing` -- ```',
      '',
      '````sql\nSELECT * FROM `listing` -- ```\n````',
    ],
  ])('%s', (_, sql, output, expected) => {
    expect(databaseMarkdown(sql, output)).toBe(expected)
  })
})

describe('real-estate tool cards', { timeout: 20_000 }, () => {
  it.each([
    // tool, metadata, title, subtitle
    ['listing', {}, 'Kho hàng', 'Listing'],
    ['listing_search', { title: 'L-001' }, 'Kho hàng', 'L-001'],
    ['client', { title: '' }, 'Khách hàng', 'Client'],
    ['client_update', { title: 'Nguyễn Văn A' }, 'Khách hàng', 'Nguyễn Văn A'],
    ['match', {}, 'Matching', 'Match'],
  ])(
    '%s with metadata %j: "%s" / "%s", an empty body until the output arrives, then its table',
    async (tool, metadata, expectedTitle, expectedSubtitle) => {
      const { setOutput } = renderCard({ tool, metadata, output: undefined })
      expect(title()).toBe(expectedTitle)
      expect(subtitle()).toBe(expectedSubtitle)
      open()
      expect(q('[data-component="tool-output"]')).toBeNull()
      setOutput(`Kết quả:\n\n${TABLE}`)
      await drawn('table')
      expect(q('[data-component="tool-output"]')!.hasAttribute('data-scrollable')).toBe(true)
    },
  )

  it('database: the description as subtitle, the sql block alone while running, the table below it after', async () => {
    const { setOutput } = renderCard({
      tool: 'database',
      input: { description: 'Số tin theo quận', sql: 'SELECT `a` FROM t' },
      status: 'running',
    })
    expect([title(), subtitle()]).toEqual(['Phân tích', 'Số tin theo quận'])
    open()
    await drawn('pre')
    expect(q('[data-component="markdown"] pre')!.textContent).toContain('SELECT `a` FROM t')
    expect(q('[data-component="markdown"] table')).toBeNull()
    setOutput(TABLE)
    await drawn('pre + table')
  })

  it('database without description or sql: a title only and an empty sql block', async () => {
    renderCard({ tool: 'database' })
    expect([title(), subtitle()]).toEqual(['Phân tích', null])
    open()
    await drawn('pre')
  })

  it('result markup goes through the sanitizing view', async () => {
    renderCard({ tool: 'client', output: `<img src=x onerror="alert(1)"><script>alert(2)</script>\n\n${TABLE}` })
    open()
    await drawn('table')
    expect(q('script')).toBeNull()
    expect(q('[onerror]')).toBeNull()
  })
})
