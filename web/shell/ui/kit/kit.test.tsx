/// <reference types="node" />
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { cleanup, fireEvent, render, screen } from '@solidjs/testing-library'
import { createSignal } from 'solid-js'
import { iconPaths } from '../icons/icon_paths'
import { knownProviderIcons } from '../icons/provider_icons'
import { Button } from './button'
import { Icon } from './icon'
import { IconButton } from './icon_button'
import { LinkButton } from './link_button'
import { LinkOpenerProvider } from './link_opener'
import { LogoMark, LogoWordmark } from './logo'
import { ProviderIcon } from './provider_icon'
import { Spinner, spinnerTimings } from './spinner'
import { Tabs } from './tabs'
import { Tag } from './tag'

afterEach(cleanup)

const el = (selector: string) => document.querySelector(selector) as HTMLElement

describe('attribute defaults and class merging', () => {
  it.each([
    ['Button', () => <Button>Go</Button>, 'button', { variant: 'secondary', size: 'normal' }],
    [
      'Button large primary',
      () => (
        <Button variant="primary" size="large">
          Go
        </Button>
      ),
      'button',
      { variant: 'primary', size: 'large' },
    ],
    ['IconButton', () => <IconButton icon="close" />, 'icon-button', { variant: 'secondary', size: 'normal' }],
    ['Tag', () => <Tag>new</Tag>, 'tag', { variant: 'default', size: 'normal' }],
    ['Icon', () => <Icon name="plus" />, 'icon', { size: 'normal' }],
    ['Tabs', () => <Tabs />, 'tabs', { variant: 'normal', orientation: 'horizontal' }],
  ])('%s writes its defaults', (_, view, component, attrs) => {
    render(view)
    const node = el(`[data-component="${component}"]`)
    for (const [name, value] of Object.entries(attrs)) expect(node.getAttribute(`data-${name}`)).toBe(value)
  })

  it('merges class and classList, ignoring an empty class', () => {
    render(() => (
      <>
        <Button class="w-auto" classList={{ 'is-on': true, 'is-off': false }}>
          a
        </Button>
        <Tag class="" classList={{ only: true }}>
          b
        </Tag>
      </>
    ))
    expect(el('[data-component="button"]').className.split(' ').sort()).toEqual(['is-on', 'w-auto'])
    expect(el('[data-component="tag"]').className).toBe('only')
  })

  it('Button with an icon carries data-icon and draws a small icon first', () => {
    render(() => <Button icon="plus">Add</Button>)
    const button = el('[data-component="button"]')
    expect(button.dataset.icon).toBe('plus')
    expect(button.firstElementChild!.getAttribute('data-component')).toBe('icon')
    expect(button.firstElementChild!.getAttribute('data-size')).toBe('small')
    expect(button.getAttribute('type')).toBe('button')
  })

  it('a disabled button is natively disabled, marked, and does not run its handler', () => {
    const onClick = vi.fn()
    render(() => <IconButton icon="close" disabled onClick={onClick} />)
    const button = el('[data-component="icon-button"]') as HTMLButtonElement
    expect(button.disabled).toBe(true)
    expect(button.hasAttribute('data-disabled')).toBe(true)
    fireEvent.click(button)
    expect(onClick).not.toHaveBeenCalled()
  })

  it.each([
    [undefined, undefined, 'small'],
    ['large', undefined, 'normal'],
    ['large', 'large', 'large'],
  ] as const)('IconButton of size %s with iconSize %s holds a %s icon', (size, iconSize, expected) => {
    render(() => <IconButton icon="close" size={size} iconSize={iconSize} />)
    expect(el('[data-component="icon"]').dataset.size).toBe(expected)
  })
})

describe('icons', () => {
  it('has the 66 named drawings, each in currentColor', () => {
    expect(Object.keys(iconPaths)).toHaveLength(66)
    for (const [name, markup] of Object.entries(iconPaths)) expect(markup, name).toContain('currentColor')
  })

  it('redraws on a name change and draws nothing for an unknown name', () => {
    const [name, setName] = createSignal<string>('plus')
    render(() => <Icon name={name() as 'plus'} />)
    const svg = el('[data-slot="icon-svg"]')
    expect(svg.getAttribute('viewBox')).toBe('0 0 20 20')
    expect(svg.getAttribute('aria-hidden')).toBe('true')
    const drawn = () => svg.querySelector('path')!.getAttribute('d')
    expect(drawn()).toBe('M10 3.5V16.5M3.5 10H16.5')
    setName('close')
    expect(drawn()).toBe('M5 5L15 15M15 5L5 15')
    setName('no-such-icon')
    expect(svg.innerHTML).toBe('')
  })

  it('the wordmark and mark use the theme and the flame gradient', () => {
    render(() => (
      <>
        <LogoMark class="shrink-0" />
        <LogoWordmark class="w-xl" />
      </>
    ))
    expect(el('[data-component="logo-mark"] path').getAttribute('fill')).toBe('url(#flame-gradient)')
    const wordmark = el('svg.w-xl')
    expect(wordmark.querySelector('path')!.getAttribute('d')!.startsWith('M6.5 12.5')).toBe(true)
    expect(wordmark.querySelector('text')!.textContent).toBe('Korth')
    expect(wordmark.querySelector('text')!.getAttribute('fill')).toBe('var(--icon-base)')
  })

  it('the provider sprite holds exactly the known ids, in order', () => {
    const sprite = readFileSync(join(process.cwd(), 'static', 'provider-icons.svg'), 'utf8')
    const ids = [...sprite.matchAll(/<symbol id="([^"]+)" viewBox="0 0 (\d+) \2"/g)]
    expect(ids.map((m) => m[1])).toEqual([...knownProviderIcons])
    expect(ids.filter((m) => m[2] === '24')).toHaveLength(29)
    render(() => <ProviderIcon id="quenra" data-slot="x" />)
    const icon = el('[data-component="provider-icon"]')
    expect(icon.dataset.slot).toBe('x')
    expect(icon.querySelector('use')!.getAttribute('href')).toMatch(/provider-icons\.svg#quenra$/)
  })
})

describe('Spinner and LinkButton', () => {
  it('draws a 4 × 4 grid whose timings are shared by every spinner', () => {
    render(() => (
      <>
        <Spinner />
        <Spinner class="x" />
      </>
    ))
    const [a, b] = document.querySelectorAll('[data-component="spinner"]')
    expect(a.querySelectorAll('rect')).toHaveLength(16)
    expect(a.querySelectorAll('rect')[6].getAttribute('x')).toBe('8')
    expect(a.querySelectorAll('rect')[6].getAttribute('y')).toBe('4')
    expect(b.innerHTML).toBe(a.innerHTML)
    expect(spinnerTimings.filter((t) => t.keyframes === 'pulse-opacity').length).toBe(4)
    for (const t of spinnerTimings) {
      expect(t.duration).toBeGreaterThanOrEqual(1)
      expect(t.delay).toBeLessThanOrEqual(1.5)
    }
  })

  it('pauses a spinner while it is out of view and lets go of it once removed', () => {
    const watched = new Set<Element>()
    let report!: (entries: { target: Element; isIntersecting: boolean }[]) => void
    vi.stubGlobal(
      'IntersectionObserver',
      class {
        constructor(callback: typeof report) {
          report = callback
        }
        observe = (element: Element) => watched.add(element)
        unobserve = (element: Element) => watched.delete(element)
      },
    )
    try {
      const [shown, setShown] = createSignal(true)
      render(() => <>{shown() && <Spinner />}</>)
      const spinner = document.querySelector('[data-component="spinner"]')!
      expect(watched.has(spinner)).toBe(true)
      report([{ target: spinner, isIntersecting: false }])
      expect(spinner.hasAttribute('data-paused')).toBe(true)
      report([{ target: spinner, isIntersecting: true }])
      expect(spinner.hasAttribute('data-paused')).toBe(false)
      setShown(false)
      expect(watched.size).toBe(0)
    } finally {
      vi.unstubAllGlobals()
    }
  })

  it('LinkButton opens the link outside and never navigates', () => {
    const open = vi.fn()
    render(() => (
      <LinkOpenerProvider value={open}>
        <LinkButton href="https://example.org/notes">notes</LinkButton>
      </LinkOpenerProvider>
    ))
    const before = location.href
    fireEvent.click(screen.getByText('notes'))
    expect(open).toHaveBeenCalledWith('https://example.org/notes')
    expect(location.href).toBe(before)
    expect(screen.getByText('notes').className).toBe('text-text-strong underline')
  })
})

describe('Tabs', () => {
  it('shows only the selected panel, hides close buttons as asked and routes middle clicks', () => {
    const middle = vi.fn()
    render(() => (
      <Tabs variant="alt" defaultValue="b">
        <Tabs.List>
          <Tabs.Trigger value="a" onMiddleClick={middle} closeButton={<span>x</span>} hideCloseButton>
            A
          </Tabs.Trigger>
          <Tabs.Trigger value="b" closeButton={<span>y</span>}>
            B
          </Tabs.Trigger>
        </Tabs.List>
        <Tabs.Content value="a">panel a</Tabs.Content>
        <Tabs.Content value="b">panel b</Tabs.Content>
      </Tabs>
    ))
    expect(screen.queryByText('panel a')).toBeNull()
    expect(screen.getByText('panel b')).toBeTruthy()
    const holders = document.querySelectorAll('[data-slot="tabs-trigger-close-button"]')
    expect(holders[0].hasAttribute('data-hidden')).toBe(true)
    expect(holders[1].hasAttribute('data-hidden')).toBe(false)
    const wrapper = document.querySelector('[data-slot="tabs-trigger-wrapper"]')!
    const event = new MouseEvent('auxclick', { button: 1, bubbles: true, cancelable: true })
    wrapper.dispatchEvent(event)
    expect(middle).toHaveBeenCalledOnce()
    expect(event.defaultPrevented).toBe(true)
    const other = new MouseEvent('auxclick', { button: 1, bubbles: true, cancelable: true })
    document.querySelectorAll('[data-slot="tabs-trigger-wrapper"]')[1].dispatchEvent(other)
    expect(other.defaultPrevented).toBe(false)
  })
})
