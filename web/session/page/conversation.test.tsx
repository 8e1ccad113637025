import { cleanup, render } from '@solidjs/testing-library'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { directoryStore, SessionHarness, stubSizeObservers, userMessage } from '../test_fixtures'
import { useAutoScroll } from '../ui/use_auto_scroll'
import { Conversation } from './conversation'
import { createTimelineWindow } from './timeline_window'

afterEach(() => {
  cleanup()
  vi.unstubAllGlobals()
})

describe('the conversation', () => {
  it("sets the view's measured height on the newest turn's box alone, so that a measure restyles no other box", () => {
    const report = stubSizeObservers()
    const [store, setStore] = directoryStore()
    const messages = ['m1', 'm2', 'm3'].map((id) => userMessage(id))
    setStore('message', 's1', messages)
    render(() => (
      <SessionHarness store={store}>
        <Conversation
          sessionID="s1"
          messages={messages}
          current={messages[2]}
          wide={false}
          sidePanelOpen={false}
          expanded={{}}
          onToggle={() => undefined}
          onSelect={() => undefined}
          autoScroll={useAutoScroll({ working: () => false })}
          timeline={createTimelineWindow()}
          scrollerRef={() => undefined}
          onSpy={() => undefined}
        />
      </SessionHarness>
    ))
    report(document.querySelector('[data-slot="session-scroller"]')!, 800, 640)
    const carriers = [...document.querySelectorAll<HTMLElement>('[data-slot="session-conversation"] *')]
      .filter((element) => element.style.getPropertyValue('--timeline-view-height') !== '')
      .map((element) => [element.dataset.messageId, element.style.getPropertyValue('--timeline-view-height')])
    expect(carriers).toEqual([['m3', '640px']])
  })
})
