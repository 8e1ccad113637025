import { cleanup, fireEvent, render, screen } from '@solidjs/testing-library'
import { createMemoryHistory, MemoryRouter, Route } from '@solidjs/router'
import { createSignal } from 'solid-js'
import { createStore } from 'solid-js/store'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { LayoutProvider, layoutDefaults, useLayout, type LayoutValue } from '../shell/layout'
import { SidebarView } from './sidebar'
import type { SidebarSession } from './sidebar_sessions'

const sessions = (n: number): SidebarSession[] =>
  Array.from({ length: n }, (_, i) => ({ id: `ses_${i}`, title: i === 0 ? '' : `Session ${i}`, time: { created: i } }))

function mount(list: SidebarSession[], forceExpanded = true) {
  const [store, setStore] = createStore<LayoutValue>(layoutDefaults())
  const [ready] = createSignal(true)
  const history = createMemoryHistory()
  history.set({ value: '/session' })
  let layout!: ReturnType<typeof useLayout>
  render(() => (
    <MemoryRouter history={history}>
      <Route
        path="/session/:id?"
        component={() => (
          <LayoutProvider persisted={() => [store, setStore, ready]} removeScopedStore={() => {}}>
            {(() => {
              layout = useLayout()
              return <SidebarView forceExpanded={forceExpanded} openSettings={vi.fn()} sessions={() => list} signOut={vi.fn()} />
            })()}
          </LayoutProvider>
        )}
      />
    </MemoryRouter>
  ))
  return { layout: () => layout, history }
}

const rows = () => document.querySelectorAll('[data-slot="sidebar-session"]')

describe('sidebar', () => {
  afterEach(cleanup)

  it('shows 8 of 9 sessions, newest first, and all after "Load more"', async () => {
    mount(sessions(9))
    await screen.findByText('Session 8')
    expect(rows()).toHaveLength(8)
    expect(rows()[0].textContent).toContain('Session 8')
    fireEvent.click(screen.getByText('Load more'))
    expect(rows()).toHaveLength(9)
    expect(screen.queryByText('Load more')).toBeNull()
    // the session without a title reads "New session"
    expect(rows()[8].textContent).toBe('—New session')
  })

  it('says there are no sessions yet', async () => {
    mount([])
    expect(await screen.findByText('No sessions yet')).toBeTruthy()
    expect(screen.queryByText('Load more')).toBeNull()
  })

  it('in the mobile sheet: collapsing changes the desktop column, and choosing a session closes the sheet', async () => {
    const { layout } = mount(sessions(2))
    await screen.findByText('Session 1')
    layout().mobileSidebar.show()
    fireEvent.click(screen.getByLabelText('Collapse sidebar'))
    expect(layout().sidebar.opened()).toBe(true)
    expect(screen.getByText('Session 1')).toBeTruthy()
    fireEvent.click(screen.getByText('Session 1'))
    expect(layout().mobileSidebar.opened()).toBe(false)
  })
})
