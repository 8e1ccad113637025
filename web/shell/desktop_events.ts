// Desktop events turned into window events the page's views listen for.
import type { DesktopServices, DragDropEvent } from './desktop_services'

export interface AuthCallbackDetail {
  code: string
  state?: string
}

/** The sign-in code of a `zelvo://auth/callback` link, or undefined for every other text. */
export function parseAuthCallback(text: string): AuthCallbackDetail | undefined {
  let url: URL
  try {
    url = new URL(text)
  } catch {
    return undefined
  }
  if (url.protocol !== 'zelvo:' || url.host !== 'auth' || url.pathname !== '/callback') return undefined
  const code = url.searchParams.get('code')
  if (!code) return undefined
  const state = url.searchParams.get('state')
  return state === null ? { code } : { code, state }
}

function dispatch(name: string, detail?: unknown) {
  window.dispatchEvent(new CustomEvent(name, { detail }))
}

export function handleDeepLink(text: string) {
  const detail = parseAuthCallback(text)
  if (detail) dispatch('zelvo:auth-callback', detail)
}

export function handleDragDrop(event: DragDropEvent) {
  if (event.type === 'drop') {
    for (const path of event.paths ?? []) dispatch('zelvo:file-drop', { path })
  } else if (event.type === 'enter') dispatch('zelvo:drag-enter')
  else if (event.type === 'leave') dispatch('zelvo:drag-leave')
}

/** Registered once when the page starts; never removed. */
export function registerDesktopEvents(services: Pick<DesktopServices, 'window' | 'event' | 'deepLink'>, root?: HTMLElement | null) {
  void services.window.onDragDropEvent(handleDragDrop).catch((error) => console.error('[DragDrop] Failed to register:', error))
  void services.deepLink
    .onOpenUrl((urls) => (Array.isArray(urls) ? urls : []).forEach(handleDeepLink))
    .catch((error) => console.error('[DeepLink] Failed to register macOS handler:', error))
  void services.event
    .listen<string>('deep-link-cli', (url) => typeof url === 'string' && handleDeepLink(url))
    .catch((error) => console.error('[DeepLink] Failed to register:', error))
  // Listeners above the mount element must never see the legacy wheel event.
  root?.addEventListener('mousewheel', (event) => event.stopPropagation())
}
