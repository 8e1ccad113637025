import { describe, expect, it, vi } from 'vitest'
import type { Message, Part } from '../../client/types'
import type { PromptPart } from '../prompt_types'
import { SESSION_COMMAND_IDS, sessionCommandSpecs, type SessionCommandState } from './session_command_rules'
import { redoTurn, undoTurn, type TurnFlowDeps } from './undo_redo'

const base: SessionCommandState = {
  sessionID: 's1',
  hasVisibleUserMessage: true,
  revertPoint: 'm5',
  permissionsEnabled: true,
  autoAccepting: false,
}
const disabledIn = (state: Partial<SessionCommandState>) =>
  sessionCommandSpecs({ ...base, ...state })
    .filter((spec) => spec.disabled)
    .map((spec) => spec.id)

describe('session commands', () => {
  it('are the nineteen, in order, each with its palette group', () => {
    const specs = sessionCommandSpecs(base)
    expect(specs.map((s) => s.id)).toEqual([...SESSION_COMMAND_IDS])
    expect(specs.find((s) => s.id === 'session.new')).toEqual({
      id: 'session.new',
      title: 'Chat mới',
      description: 'Create a new session',
      category: 'Session',
      keybind: 'mod+shift+s',
      disabled: false,
    })
    expect(specs.filter((s) => s.keybind === undefined).map((s) => s.id)).toEqual(['session.undo', 'session.redo', 'session.compact'])
  })

  it.each([
    ['everything at hand', {}, []],
    [
      'no session (the new-session view)',
      { sessionID: undefined },
      ['steps.toggle', 'message.previous', 'message.next', 'permissions.autoaccept', 'session.undo', 'session.redo', 'session.compact'],
    ],
    ['no visible user message', { hasVisibleUserMessage: false }, ['session.undo', 'session.compact']],
    ['no revert point', { revertPoint: undefined }, ['session.redo']],
    ['edits not asked about', { permissionsEnabled: false }, ['permissions.autoaccept']],
  ])('disabled with %s: %j', (_name, state, disabled) => {
    expect(disabledIn(state)).toEqual(disabled)
  })

  it.each([
    [{ autoAccepting: true }, 'Stop auto-accepting edits'],
    [{ autoAccepting: false }, 'Auto-accept edits'],
    [{ autoAccepting: true, sessionID: undefined }, 'Auto-accept edits'],
  ])('auto-accept title for %j', (state, title) => {
    expect(sessionCommandSpecs({ ...base, ...state }).find((s) => s.id === 'permissions.autoaccept')?.title).toBe(title)
  })
})

const user = (id: string) => ({ id, role: 'user', sessionID: 's1' }) as Message

/** A session whose revert point moves the way the server's events would move it. */
function session(ids: string[], setup: { revert?: string; status?: string; failing?: 'revert' | 'unrevert' | 'abort' } = {}) {
  let revert = setup.revert
  const calls: string[] = []
  const fail = (name: string) => (setup.failing === name ? Promise.reject(new Error(`${name} refused`)) : Promise.resolve(true))
  const client = {
    session: {
      abort: vi.fn(async () => (calls.push('abort'), fail('abort'))),
      revert: vi.fn(async ({ messageID }: { messageID: string }) => {
        calls.push(`revert ${messageID}`)
        await fail('revert')
        revert = messageID
      }),
      unrevert: vi.fn(async () => {
        calls.push('unrevert')
        await fail('unrevert')
        revert = undefined
      }),
    },
  }
  const state = { prompt: undefined as PromptPart[] | undefined, resets: 0, current: 'unchanged' as string | undefined }
  const deps: TurnFlowDeps = {
    sessionID: 's1',
    client,
    userMessages: () => ids.map(user),
    revertPoint: () => revert,
    status: () => setup.status ?? 'idle',
    partsOf: (id) => [{ id: `p_${id}`, type: 'text', text: `prompt of ${id}` } as unknown as Part],
    restorePrompt: (parts) => [{ type: 'text', content: (parts[0] as unknown as { text: string }).text, start: 0, end: 0 }],
    setPrompt: (parts) => (state.prompt = parts),
    resetPrompt: () => state.resets++,
    setCurrentMessage: (id) => (state.current = id),
  }
  const promptText = () => (state.prompt?.[0] as { content?: string } | undefined)?.content
  return { deps, calls, state, promptText, revert: () => revert }
}

describe('undo', () => {
  it('of the only user message hides it, puts its prompt back and leaves no turn current', async () => {
    const s = session(['m1'])
    await undoTurn(s.deps)
    expect([s.calls, s.promptText(), s.state.current]).toEqual([['revert m1'], 'prompt of m1', undefined])
  })

  it('stops a working session first, and still reverts when stopping fails', async () => {
    const s = session(['m1', 'm2'], { status: 'busy', failing: 'abort' })
    await undoTurn(s.deps)
    expect([s.calls, s.state.current]).toEqual([['abort', 'revert m2'], 'm1'])
  })

  it('twice in a row moves back one user message each time', async () => {
    const s = session(['m1', 'm3', 'm5'])
    await undoTurn(s.deps)
    expect([s.revert(), s.promptText(), s.state.current]).toEqual(['m5', 'prompt of m5', 'm3'])
    await undoTurn(s.deps)
    expect([s.revert(), s.promptText(), s.state.current]).toEqual(['m3', 'prompt of m3', 'm1'])
  })

  it('ends at a failed revert: no prompt and the same current turn', async () => {
    const s = session(['m1'], { failing: 'revert' })
    await expect(undoTurn(s.deps)).rejects.toThrow('revert refused')
    expect([s.state.prompt, s.state.current]).toEqual([undefined, 'unchanged'])
  })
})

describe('redo', () => {
  it('with one hidden message removes the revert and empties the composer', async () => {
    const s = session(['m1', 'm3'], { revert: 'm3' })
    await redoTurn(s.deps)
    expect([s.calls, s.state.resets, s.state.current]).toEqual([['unrevert'], 1, 'm3'])
  })

  it('with several shows one more each time and leaves the composer', async () => {
    const s = session(['m1', 'm3', 'm5', 'm7'], { revert: 'm3' })
    await redoTurn(s.deps)
    expect([s.revert(), s.state.current]).toEqual(['m5', 'm3'])
    await redoTurn(s.deps)
    await redoTurn(s.deps)
    expect([s.calls, s.revert(), s.state.resets, s.state.prompt]).toEqual([['revert m5', 'revert m7', 'unrevert'], undefined, 1, undefined])
  })

  it('ends at a failed unrevert: the composer and the current turn stay', async () => {
    const s = session(['m1'], { revert: 'm1', failing: 'unrevert' })
    await expect(redoTurn(s.deps)).rejects.toThrow('unrevert refused')
    expect([s.state.resets, s.state.current]).toEqual([0, 'unchanged'])
  })
})
