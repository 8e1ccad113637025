// One terminal tab's pane: the emulator attached to a terminal of the local server over a
// WebSocket. On removal it saves the screen into the tab's record, and a pane mounted later for
// the record writes it back before new output, so the screen survives tab switches.
import type { FitAddon, Terminal } from 'ghostty-web'
import { createEffect, createMemo, on, onCleanup, onMount, splitProps, untrack, type JSX } from 'solid-js'
import { useSDK } from '../../client/contexts'
import { useCommand } from '../../shell/command'
import { rootVariableReader, useTheme } from '../../shell/ui'
import type { TerminalTab } from '../terminal'
import { loadEmulator, openEmulator } from './ghostty'
import { SerializeAddon } from './serialize_screen'
import { terminalColors } from './terminal_colors'
import { copyToClipboard, terminalKeyRole } from './terminal_keys'
import './terminal_pane.css'
import { ignoreFailure } from '../../shell/ignore_failure'

export interface TerminalPaneProps extends Omit<JSX.HTMLAttributes<HTMLDivElement>, 'onCleanup'> {
  pty: TerminalTab
  /** Receives the record with the saved screen when the pane is removed. */
  onCleanup?: (tab: TerminalTab) => void
  onConnectError?: (event: Event) => void
  /** The socket opened: the terminal is reachable. */
  onConnect?: () => void
}

/** ws:// for an http server, wss:// for https; the id goes in as it is, the directory encoded. */
export function terminalSocketUrl(serverUrl: string, id: string, directory: string): string {
  const base = serverUrl.replace(/\/+$/, '').replace(/^http(s?):/i, (_match, secure: string) => `ws${secure}:`)
  return `${base}/pty/${id}/connect?directory=${encodeURIComponent(directory)}`
}

type Screen = Pick<TerminalTab, 'buffer' | 'rows' | 'cols' | 'scrollY'>

export function TerminalPane(props: TerminalPaneProps): JSX.Element {
  const [own, rest] = splitProps(props, ['pty', 'onCleanup', 'onConnectError', 'onConnect', 'class', 'classList'])
  const sdk = useSDK()
  const theme = useTheme()
  const command = useCommand()
  const colors = createMemo(() => terminalColors(theme.mode(), theme.current(), rootVariableReader()))

  let container!: HTMLDivElement
  let removed = false
  let term: Terminal | undefined
  let socket: WebSocket | undefined
  let serializer: SerializeAddon | undefined
  let fit: FitAddon | undefined
  let release: (() => void) | undefined
  // While the emulator is being made again (a theme change), its screen so far and the output that
  // arrives meanwhile wait here.
  let between: { screen: Screen; output: string[] } | undefined
  // The tab's record: its fields travel back with the saved screen. The pane connects to the id it
  // had on mounting; a tab given a new terminal gets a new pane.
  const record = own.pty
  const id = record.id

  const focus = () => {
    term?.focus()
    setTimeout(() => term?.textarea?.focus(), 0)
  }
  const onPointerDown = () => {
    const active = document.activeElement as HTMLElement | null
    if (active && active !== container && !container.contains(active)) active.blur()
    focus()
  }
  const refit = () => fit?.fit()
  const socketOpen = () => socket?.readyState === WebSocket.OPEN
  const reportSize = (size: { cols: number; rows: number }) => {
    sdk.client.pty.update({ ptyID: id, size }, { throwOnError: false }).catch(ignoreFailure)
  }
  const screenOf = (emulator: Terminal, addon: SerializeAddon): Screen => ({
    buffer: addon.serialize(),
    rows: emulator.rows,
    cols: emulator.cols,
    scrollY: Math.round(emulator.getViewportY()),
  })

  /** Takes the emulator down and gives back its screen. */
  const closeEmulator = (): Screen | undefined => {
    const emulator = term
    if (!emulator || !serializer) return between?.screen
    const screen = screenOf(emulator, serializer)
    term = serializer = fit = undefined
    emulator.dispose()
    release?.()
    release = undefined
    return screen
  }

  /** An emulator in the theme's colours as they are now, with `screen` written back into it. */
  const makeEmulator = async (screen: Screen | undefined, focused: boolean) => {
    const { module, engine } = await loadEmulator()
    const ghostty = await engine()
    // Removed while the engine loaded: nothing may be opened any more.
    if (removed) return
    const emulator = new module.Terminal({
      cursorBlink: true,
      fontSize: 14,
      fontFamily: 'IBM Plex Mono, monospace',
      allowTransparency: true,
      scrollback: 10000,
      // Read now rather than when the theme changed: the page's colour variables are in place by now.
      theme: terminalColors(untrack(theme.mode), untrack(theme.current), rootVariableReader()),
      ghostty,
    })
    emulator.attachCustomKeyEventHandler((event) => {
      if (event.type !== 'keydown') return false
      const role = terminalKeyRole(event, command.bound)
      if (role === 'copy' && emulator.hasSelection()) copyToClipboard(emulator.getSelection())
      return role !== 'emulator'
    })
    const addon = new SerializeAddon()
    const fitter = new module.FitAddon()
    emulator.loadAddon(addon)
    emulator.loadAddon(fitter)
    // Opening focuses the terminal, at once and again a moment later. One made again while the user
    // is elsewhere (choosing a theme in the settings) must not take the focus: its own method does
    // nothing while it opens.
    if (!focused) emulator.focus = () => {}
    release = openEmulator(emulator, container)
    Reflect.deleteProperty(emulator, 'focus')
    term = emulator
    serializer = addon
    fit = fitter

    const waiting = between?.output ?? []
    between = undefined
    if (screen?.buffer) {
      if (screen.rows && screen.cols) emulator.resize(screen.cols, screen.rows)
      emulator.write(screen.buffer, () => {
        if (screen.scrollY) emulator.scrollToLine(screen.scrollY)
        refit()
      })
    } else refit()
    for (const output of waiting) emulator.write(output)

    fitter.observeResize()
    emulator.onResize((size) => socketOpen() && reportSize(size))
    emulator.onData((data) => socketOpen() && socket!.send(data))
  }

  const connect = () => {
    socket = new WebSocket(terminalSocketUrl(sdk.url, id, sdk.directory))
    socket.addEventListener('open', () => {
      console.log('WebSocket connected')
      own.onConnect?.()
      if (term) reportSize({ cols: term.cols, rows: term.rows })
    })
    socket.addEventListener('message', (event) => {
      if (typeof event.data !== 'string') return
      if (between) between.output.push(event.data)
      else term?.write(event.data)
    })
    socket.addEventListener('error', (event) => {
      console.error('WebSocket error:', event)
      // Closing a socket that is still connecting reports an error too: that one is ours.
      if (!removed) own.onConnectError?.(event)
    })
    socket.addEventListener('close', () => console.log('WebSocket disconnected'))
  }

  onMount(() => {
    container.addEventListener('pointerdown', onPointerDown)
    window.addEventListener('resize', refit)
    void makeEmulator(record, true)
      .then(() => {
        if (removed) return
        focus()
        connect()
      })
      .catch((error: unknown) => console.error('Failed to load the terminal emulator', error))
  })

  // The emulator takes its colours only when it is made: a visible terminal follows a new theme by
  // being made again over its own screen, on the same connection.
  createEffect(
    on(
      colors,
      () => {
        if (!term || between) return
        const focused = container.contains(document.activeElement)
        between = { screen: closeEmulator()!, output: [] }
        void makeEmulator(between.screen, focused)
          .then(() => focused && focus())
          .catch((error: unknown) => console.error('Failed to load the terminal emulator', error))
      },
      { defer: true },
    ),
  )

  onCleanup(() => {
    removed = true
    window.removeEventListener('resize', refit)
    container.removeEventListener('pointerdown', onPointerDown)
    const screen = closeEmulator()
    if (screen && own.onCleanup) own.onCleanup({ ...record, ...screen })
    socket?.close()
  })

  return (
    <div
      {...rest}
      ref={container}
      data-component="terminal"
      data-prevent-autofocus=""
      class={own.class}
      classList={own.classList}
      style={{ 'background-color': colors().background }}
    />
  )
}
