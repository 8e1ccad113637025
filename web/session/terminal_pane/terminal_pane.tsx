// One terminal tab's pane: the emulator attached to a terminal of the local server over a
// WebSocket. On removal it saves the screen into the tab's record, and a pane mounted later for
// the record writes it back before new output, so the screen survives tab switches.
import type { FitAddon, Terminal } from 'ghostty-web'
import { createMemo, onCleanup, onMount, splitProps, type JSX } from 'solid-js'
import { useSDK } from '../../client/contexts'
import { rootVariableReader, useTheme } from '../../shell/ui'
import type { TerminalTab } from '../terminal'
import { loadEmulator } from './ghostty'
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

export function TerminalPane(props: TerminalPaneProps): JSX.Element {
  const [own, rest] = splitProps(props, ['pty', 'onCleanup', 'onConnectError', 'onConnect', 'class', 'classList'])
  const sdk = useSDK()
  const theme = useTheme()
  const colors = createMemo(() => terminalColors(theme.mode(), theme.current(), rootVariableReader()))

  let container!: HTMLDivElement
  let removed = false
  let term: Terminal | undefined
  let socket: WebSocket | undefined
  let serializer: SerializeAddon | undefined
  let fit: FitAddon | undefined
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

  onMount(() => {
    void loadEmulator()
      .then(async ({ module, engine }) => ({ module, ghostty: await engine() }))
      .then(({ module, ghostty }) => {
        // Removed while the engine loaded: nothing may be opened any more.
        if (removed) return
        socket = new WebSocket(terminalSocketUrl(sdk.url, id, sdk.directory))
        const emulator = new module.Terminal({
          cursorBlink: true,
          fontSize: 14,
          fontFamily: 'IBM Plex Mono, monospace',
          allowTransparency: true,
          scrollback: 10000,
          theme: { ...colors() },
          ghostty,
        })
        term = emulator
        emulator.attachCustomKeyEventHandler((event) => {
          if (event.type !== 'keydown') return false
          const role = terminalKeyRole(event)
          if (role === 'copy' && emulator.hasSelection()) copyToClipboard(emulator.getSelection())
          return role !== 'emulator'
        })
        serializer = new SerializeAddon()
        fit = new module.FitAddon()
        emulator.loadAddon(serializer)
        emulator.loadAddon(fit)
        emulator.open(container)
        container.addEventListener('pointerdown', onPointerDown)
        focus()

        if (record.buffer) {
          if (record.rows && record.cols) emulator.resize(record.cols, record.rows)
          emulator.write(record.buffer, () => {
            if (record.scrollY) emulator.scrollToLine(record.scrollY)
            refit()
          })
        } else refit()

        fit.observeResize()
        window.addEventListener('resize', refit)
        emulator.onResize((size) => socketOpen() && reportSize(size))
        emulator.onData((data) => socketOpen() && socket!.send(data))

        socket.addEventListener('open', () => {
          console.log('WebSocket connected')
          own.onConnect?.()
          reportSize({ cols: emulator.cols, rows: emulator.rows })
        })
        socket.addEventListener('message', (event) => {
          if (typeof event.data === 'string') emulator.write(event.data)
        })
        socket.addEventListener('error', (event) => {
          console.error('WebSocket error:', event)
          // Closing a socket that is still connecting reports an error too: that one is ours.
          if (!removed) own.onConnectError?.(event)
        })
        socket.addEventListener('close', () => console.log('WebSocket disconnected'))
      })
      .catch((error: unknown) => console.error('Failed to load the terminal emulator', error))
  })

  onCleanup(() => {
    removed = true
    window.removeEventListener('resize', refit)
    container.removeEventListener('pointerdown', onPointerDown)
    if (serializer && own.onCleanup && term) {
      own.onCleanup({
        ...record,
        buffer: serializer.serialize(),
        rows: term.rows,
        cols: term.cols,
        scrollY: Math.round(term.getViewportY()),
      })
    }
    socket?.close()
    term?.dispose()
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
