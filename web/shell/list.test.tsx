import { render, screen } from '@solidjs/testing-library'
import { ErrorBoundary } from 'solid-js'
import { expect, it, vi } from 'vitest'
import { List } from './list'

it('shows a loader failure in place of the items and leaves the page standing', async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {})
  render(() => (
    <ErrorBoundary fallback={() => <p>error page</p>}>
      <List<string> items={() => Promise.reject(new Error('server gone'))} key={(s) => s}>
        {(item) => item}
      </List>
    </ErrorBoundary>
  ))
  expect(await screen.findByText('Could not load the list: server gone')).toBeTruthy()
  expect(screen.queryByText('error page')).toBeNull()
})
