import { fireEvent, render, screen } from '@solidjs/testing-library'
import { expect, it, vi } from 'vitest'
import { PlatformProvider, type Platform } from './platform'
import { LinkButton } from './ui'

it("sends the kit's link buttons to the platform's openLink", () => {
  const openLink = vi.fn(async () => {})
  const platform = { platform: 'desktop', openLink, notify: vi.fn() } as unknown as Platform
  render(() => (
    <PlatformProvider value={platform}>
      <LinkButton href="https://example.org/notes">Release notes</LinkButton>
    </PlatformProvider>
  ))
  fireEvent.click(screen.getByText('Release notes'))
  expect(openLink).toHaveBeenCalledWith('https://example.org/notes')
})
