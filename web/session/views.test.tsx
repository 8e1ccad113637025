import { cleanup, render } from '@solidjs/testing-library'
import { Suspense, type JSX } from 'solid-js'
import { afterEach, describe, expect, it } from 'vitest'
import { loadedInPlace } from './views'

afterEach(cleanup)

// The page's root boundary stands in for the app's: a view still loading must never reach it.
function Page(props: { children: JSX.Element }) {
  return (
    <Suspense fallback={<p>page gone</p>}>
      <header>header</header>
      {props.children}
      <footer>composer</footer>
    </Suspense>
  )
}

describe('a view loaded on first use', () => {
  it('waits in its own place while its code never arrives', () => {
    const View = loadedInPlace<{ text: string }>('diff', () => new Promise(() => {}))
    const { container } = render(() => (
      <Page>
        <View text="never" />
      </Page>
    ))
    expect(container.textContent).toBe('headercomposer')
    expect(container.querySelector('[data-slot="view-loading"][data-view="diff"]')).not.toBeNull()
  })

  it('shows the view once its code has loaded', async () => {
    const View = loadedInPlace<{ text: string }>('code', async () => ({ default: (props: { text: string }) => <pre>{props.text}</pre> }))
    const { findByText, container } = render(() => (
      <Page>
        <View text="loaded" />
      </Page>
    ))
    await findByText('loaded')
    expect(container.querySelector('[data-slot="view-loading"]')).toBeNull()
  })
})
