// Records and providers for tests of the session views: a directory store that a test changes the
// way events would, and the contexts the views read (diffs and code drawn as plain stand-ins).
import type { JSX } from 'solid-js'
import { vi } from 'vitest'
import { createStore, type SetStoreFunction } from 'solid-js/store'
import { initialDirectoryStore, type DirectoryStore, type Message, type Part } from '../client/types'
import { DialogProvider } from '../shell/dialog'
import { DataProvider, type DataProps } from './data'
import type { CodeProps } from './diff/code_view'
import type { DiffProps } from './diff/diff_view'
import { CodeComponentProvider, DiffComponentProvider, MarkedProvider } from './renderers'

// The segmented control and the timeline measure elements; jsdom has no layout to observe.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver

/**
 * Size observers that the test answers by hand: `report` hands each observer of the element the
 * size it would have been laid out with. Undo with `vi.unstubAllGlobals()`.
 */
export function stubSizeObservers(): (element: Element, width: number, height: number) => void {
  const observers: { callback: ResizeObserverCallback; elements: Element[] }[] = []
  vi.stubGlobal(
    'ResizeObserver',
    class {
      entry: { callback: ResizeObserverCallback; elements: Element[] }
      constructor(callback: ResizeObserverCallback) {
        this.entry = { callback, elements: [] }
        observers.push(this.entry)
      }
      observe(element: Element) {
        this.entry.elements.push(element)
      }
      unobserve() {}
      disconnect() {}
    },
  )
  return (element, width, height) => {
    for (const { callback, elements } of observers)
      if (elements.includes(element))
        callback([{ target: element, contentRect: { width, height } } as unknown as ResizeObserverEntry], {} as ResizeObserver)
  }
}

/**
 * Size observers that report only what the test hands the newest of them (`report`, as the browser
 * would after a layout), and visibility observers that report nothing. Undo with `vi.unstubAllGlobals()`.
 */
export function stubLayoutObservers(): (entries: unknown[]) => void {
  let report: ResizeObserverCallback = () => {}
  vi.stubGlobal(
    'ResizeObserver',
    class {
      constructor(callback: ResizeObserverCallback) {
        report = callback
      }
      observe() {}
      unobserve() {}
      disconnect() {}
    },
  )
  vi.stubGlobal(
    'IntersectionObserver',
    class {
      observe() {}
      unobserve() {}
      disconnect() {}
    },
  )
  return (entries) => report(entries as ResizeObserverEntry[], {} as ResizeObserver)
}

export function directoryStore(): [DirectoryStore, SetStoreFunction<DirectoryStore>] {
  return createStore(initialDirectoryStore())
}

export function userMessage(id: string, extra: Partial<Message> & Record<string, unknown> = {}): Message {
  return { id, sessionID: 's1', role: 'user', time: { created: 1_000 }, ...extra } as Message
}

export function reply(id: string, parentID: string, extra: Partial<Message> & Record<string, unknown> = {}): Message {
  return { id, sessionID: 's1', role: 'assistant', parentID, time: { created: 2_000 }, ...extra } as Message
}

export function part(id: string, messageID: string, type: string, extra: Record<string, unknown> = {}): Part {
  return { id, messageID, sessionID: 's1', type, ...extra } as Part
}

export function toolPart(
  id: string,
  messageID: string,
  tool: string,
  state: Record<string, unknown>,
  extra: Record<string, unknown> = {},
): Part {
  return part(id, messageID, 'tool', { tool, callID: `call_${id}`, state, ...extra })
}

function StubDiff(props: DiffProps): JSX.Element {
  return (
    <div
      data-component="diff"
      data-style={props.diffStyle ?? 'unified'}
      data-name={props.before.name}
      data-before={String(props.before.contents)}
      data-after={String(props.after.contents)}
    />
  )
}

function StubCode(props: CodeProps): JSX.Element {
  return (
    <div data-component="code" data-name={props.file.name} data-overflow={props.overflow ?? 'wrap'}>
      {String(props.file.contents)}
    </div>
  )
}

export type HarnessProps = Partial<Omit<DataProps, 'data'>> & { store: DirectoryStore; children?: JSX.Element }

/** The contexts around the session views, with answers to the server taken by the given callbacks. */
export function SessionHarness(props: HarnessProps): JSX.Element {
  return (
    <DialogProvider>
      <MarkedProvider>
        <DiffComponentProvider component={StubDiff}>
          <CodeComponentProvider component={StubCode}>
            <DataProvider
              data={props.store}
              directory={props.directory ?? '/home/u/proj'}
              onPermissionRespond={props.onPermissionRespond ?? (() => undefined)}
              onQuestionReply={props.onQuestionReply ?? (() => undefined)}
              onQuestionReject={props.onQuestionReject ?? (() => undefined)}
              onNavigateToSession={props.onNavigateToSession ?? (() => undefined)}
            >
              {props.children}
            </DataProvider>
          </CodeComponentProvider>
        </DiffComponentProvider>
      </MarkedProvider>
    </DialogProvider>
  )
}
