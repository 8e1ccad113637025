import { Toast, toaster } from '@kobalte/core/toast'
import { createRoot, For, Show, type JSX } from 'solid-js'
import { Portal } from 'solid-js/web'
import type { IconName } from './ui/icons/icon_paths'
import { useKitLanguage } from './ui/i18n/kit_language'
import { Icon } from './ui/kit/icon'
import { IconButton } from './ui/kit/icon_button'

export interface ToastAction {
  label: string
  onClick: (() => unknown) | 'dismiss'
}

export interface ToastOptions {
  title?: string
  description?: string
  icon?: IconName
  variant?: 'default' | 'success' | 'error' | string
  duration?: number
  persistent?: boolean
  actions?: ToastAction[]
}

function runAction(action: ToastAction) {
  if (action.onClick === 'dismiss') return
  // The toast does not wait for the action, and its outcome is the action's own business.
  try {
    const result = action.onClick() as PromiseLike<unknown> | undefined
    if (typeof result?.then === 'function') result.then(undefined, (error) => console.error('[Toast] action failed:', error))
  } catch (error) {
    console.error('[Toast] action failed:', error)
  }
}

/** Shows a toast and returns its id at once; ids count from 0 for the whole page. */
export function pushToast(options: ToastOptions | string): number {
  const o: ToastOptions = typeof options === 'string' ? { description: options } : options
  return toaster.show((props) => (
    <Toast
      toastId={props.toastId}
      data-component="toast"
      data-variant={o.variant ?? 'default'}
      duration={o.duration}
      persistent={o.persistent}
    >
      <Show when={o.icon}>
        {(name) => (
          <div data-slot="toast-icon">
            <Icon name={name()} />
          </div>
        )}
      </Show>
      <div data-slot="toast-content">
        <Show when={o.title}>
          <Toast.Title data-slot="toast-title">{o.title}</Toast.Title>
        </Show>
        <Show when={o.description}>
          <Toast.Description data-slot="toast-description">{o.description}</Toast.Description>
        </Show>
        <Show when={o.actions?.length}>
          <div data-slot="toast-actions">
            <For each={o.actions}>
              {(action) => (
                <button
                  type="button"
                  data-slot="toast-action"
                  onClick={() => {
                    runAction(action)
                    toaster.dismiss(props.toastId)
                  }}
                >
                  {action.label}
                </button>
              )}
            </For>
          </div>
        </Show>
      </div>
      <Toast.CloseButton
        as={IconButton}
        icon="close"
        variant="ghost"
        data-slot="toast-close-button"
        aria-label={useKitLanguage().t('ui.common.close')}
      />
    </Toast>
  ))
}

let regionMounted = false

/**
 * Mounts the page's one toast region, for the rest of the page's life, the first time it is asked:
 * by the signed-in page, or by the first sign-in notice. Toasts pushed before it wait in the store.
 */
export function mountToastRegion(): void {
  if (regionMounted) return
  regionMounted = true
  createRoot(() => <ToastRegion />)
}

/** The page's one toast region, rendered into the document body. */
export function ToastRegion(): JSX.Element {
  return (
    <Portal>
      <Toast.Region data-component="toast-region">
        <Toast.List data-slot="toast-list" />
      </Toast.Region>
    </Portal>
  )
}
