import { createRoot } from 'solid-js'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { fakeServer } from '../client/fake_server'
import { workspaceStoreFile } from '../client/persisted_store'
import { memoryPlatform } from '../client/test_platform'
import { createTerminal, legacyTerminalKey, type TerminalTab } from './terminal'

afterEach(() => vi.unstubAllGlobals())

interface Setup {
  tabs?: TerminalTab[]
  active?: string
  remove?: (id: string) => Response | Error
  create?: (title: string) => unknown
}

async function terminal(setup: Setup = {}) {
  let created = 0
  const server = fakeServer({
    'POST /pty': async (request: Request) => {
      const { title } = (await request.json()) as { title: string }
      if (setup.create) return setup.create(title)
      created += 1
      return { id: `pty_new${created}`, title, pid: 100 + created }
    },
  })
  const removed: string[] = []
  const updated: unknown[] = []
  const base = server.fetch.getMockImplementation()!
  server.fetch.mockImplementation(async (request: Request) => {
    const url = new URL(request.url)
    const id = url.pathname.split('/')[2]
    if (request.method === 'DELETE') {
      removed.push(id)
      const answer = setup.remove?.(id) ?? Response.json(true)
      if (answer instanceof Error) throw answer
      return answer
    }
    if (request.method === 'PUT') {
      updated.push(await request.json())
      return Response.json({ id })
    }
    return base(request)
  })
  const files = setup.tabs
    ? { [workspaceStoreFile('/w')]: { 'workspace:terminal': JSON.stringify({ all: setup.tabs, active: setup.active }) } }
    : {}
  const onCloseRefused = vi.fn()
  const value = createRoot(() => createTerminal(server.sdk.client, '/w', undefined, { onCloseRefused }, memoryPlatform(files)))
  await vi.waitFor(() => expect(value.ready()).toBe(true))
  return { value, removed, updated, onCloseRefused }
}

const abc = (): TerminalTab[] => ['A', 'B', 'C'].map((id) => ({ id, title: `Terminal ${id}` }))
const ids = (tabs: TerminalTab[]) => tabs.map((t) => t.id)

describe('Terminal', () => {
  it.each([
    ['closing the active middle tab activates its left neighbour', 'B', 'B', ['A', 'C'], 'A'],
    ['closing the active first tab activates the new first', 'A', 'A', ['B', 'C'], 'B'],
    ['closing another tab leaves the active one', 'B', 'C', ['A', 'B'], 'B'],
  ])('%s', async (_name, active, closed, left, nowActive) => {
    const { value, removed } = await terminal({ tabs: abc(), active })
    await value.close(closed)
    expect([ids(value.all()), value.active(), removed]).toEqual([left, nowActive, [closed]])
  })

  it('closing the last tab leaves no tab and no active one', async () => {
    const { value } = await terminal({ tabs: [{ id: 'A', title: 'T' }], active: 'A' })
    await value.close('A')
    expect([value.all(), value.active()]).toEqual([[], undefined])
  })

  it('keeps a tab whose terminal the server refused to remove, and says so', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const refused = Response.json({ name: 'UnknownError', data: { message: 'busy' } }, { status: 500 })
    const { value, onCloseRefused } = await terminal({ tabs: abc(), active: 'B', remove: () => refused })
    await value.close('B')
    expect([ids(value.all()), value.active()]).toEqual([['A', 'B', 'C'], 'B'])
    expect(onCloseRefused).toHaveBeenCalledWith(expect.objectContaining({ id: 'B' }), 'busy')
    expect(error).toHaveBeenCalledWith('Failed to close terminal', expect.anything())
    error.mockRestore()
  })

  it('drops a tab whose terminal the server no longer knows', async () => {
    const gone = Response.json({ name: 'UnknownError', data: { message: 'Terminal B does not exist.' } }, { status: 404 })
    const { value, onCloseRefused } = await terminal({ tabs: abc(), active: 'B', remove: () => gone })
    await value.close('B')
    expect(ids(value.all())).toEqual(['A', 'C'])
    expect(onCloseRefused).not.toHaveBeenCalled()
  })

  it('names a new terminal by the count of tabs and makes it active', async () => {
    const { value } = await terminal({
      tabs: [
        { id: 'A', title: 'Terminal 1' },
        { id: 'B', title: 'Terminal 2' },
      ],
    })
    await value.close('A')
    await value.new()
    expect(value.all().map((t) => t.title)).toEqual(['Terminal 2', 'Terminal 2'])
    expect(value.active()).toBe('pty_new1')
  })

  it('adds no tab when creating fails or the answer has no id', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const failing = await terminal({ create: () => Response.json({ name: 'UnknownError', data: { message: 'no' } }, { status: 500 }) })
    await failing.value.new()
    expect(failing.value.all()).toEqual([])
    expect(error).toHaveBeenCalledWith('Failed to create terminal', expect.anything())
    const idless = await terminal({ create: () => ({ title: 'x' }) })
    await idless.value.new()
    expect(idless.value.all()).toEqual([])
    error.mockRestore()
  })

  it('sends a size only when both rows and columns are set', async () => {
    const { value, updated } = await terminal({ tabs: abc() })
    await value.update({ id: 'A', title: 'Logs', rows: 24, cols: 0, buffer: 'saved' })
    await value.update({ id: 'B', rows: 30, cols: 100 })
    expect(updated).toEqual([{ title: 'Logs' }, { size: { rows: 30, cols: 100 } }])
    expect(value.all()[0]).toEqual({ id: 'A', title: 'Logs', rows: 24, cols: 0, buffer: 'saved' })
  })

  it.each([
    ['the active tab', 'B', 'pty_new1'],
    ['another tab', 'A', 'A'],
  ])('cloning %s keeps its place and screen and ends the old terminal', async (_name, active, nowActive) => {
    const tabs = abc()
    tabs[1] = { ...tabs[1], buffer: 'screen', rows: 20, cols: 80, scrollY: 3 }
    const { value, removed } = await terminal({ tabs, active })
    await value.clone('B')
    expect(ids(value.all())).toEqual(['A', 'pty_new1', 'C'])
    expect(value.all()[1]).toMatchObject({ title: 'Terminal B', buffer: 'screen', rows: 20, cols: 80, scrollY: 3, pid: 101 })
    expect(value.active()).toBe(nowActive)
    await vi.waitFor(() => expect(removed).toEqual(['B']))
  })

  it('replaces a tab whose socket keeps failing three times in a row, then leaves it for a retry', async () => {
    const { value, removed } = await terminal({ tabs: abc(), active: 'B' })
    const failUntilUnreachable = async () => {
      for (let i = 0; i < 4; i++) await value.connectFailed(value.active()!)
    }
    await failUntilUnreachable()
    expect(ids(value.all())).toEqual(['A', 'pty_new3', 'C'])
    expect(value.unreachable('pty_new3')).toBe(true)
    await vi.waitFor(() => expect(removed).toEqual(['B', 'pty_new1', 'pty_new2']))

    await value.retry('pty_new3')
    expect([value.active(), value.unreachable('pty_new4')]).toEqual(['pty_new4', false])
    // A connection in between starts the count afresh.
    await value.connectFailed('pty_new4')
    await value.connectFailed('pty_new5')
    value.connected('pty_new6')
    await failUntilUnreachable()
    expect(value.active()).toBe('pty_new9')
    expect(value.unreachable('pty_new9')).toBe(true)
  })

  it('leaves a tab unreachable until a retry has made it a new terminal', async () => {
    let refuse = false
    let made = 0
    const { value } = await terminal({
      tabs: abc(),
      active: 'B',
      create: (title) =>
        refuse ? Response.json({ name: 'UnknownError', data: { message: 'no pty' } }, { status: 500 }) : { id: `pty_r${++made}`, title },
    })
    for (let i = 0; i < 4; i++) await value.connectFailed(value.active()!)
    expect(value.unreachable('pty_r3')).toBe(true)

    refuse = true
    const retried = value.retry('pty_r3')
    // No pane may try the old terminal while the new one is being made.
    expect(value.unreachable('pty_r3')).toBe(true)
    await retried
    expect([value.active(), value.unreachable('pty_r3')]).toEqual(['pty_r3', true])

    refuse = false
    await value.retry('pty_r3')
    expect([value.active(), value.unreachable('pty_r4'), made]).toEqual(['pty_r4', false, 4])
  })

  it('moves a tab to a new index', async () => {
    const { value } = await terminal({ tabs: abc() })
    value.move('A', 2)
    value.move('nope', 0)
    expect(ids(value.all())).toEqual(['B', 'C', 'A'])
  })

  it('moves a list found under the legacy key', async () => {
    const files = { 'default.dat': { [legacyTerminalKey('/w', 's1')]: JSON.stringify({ all: abc(), active: 'C' }) } }
    const platform = memoryPlatform(files)
    const value = createRoot(() => createTerminal({ pty: {} } as never, '/w', 's1', {}, platform))
    await vi.waitFor(() => expect(ids(value.all())).toEqual(['A', 'B', 'C']))
    expect(value.active()).toBe('C')
    expect(platform.files['default.dat']).toEqual({})
  })
})
