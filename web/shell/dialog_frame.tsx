import { Dialog as Kobalte } from '@kobalte/core/dialog'
import { Show, type JSX } from 'solid-js'
import { useKitLanguage } from './ui/i18n/kit_language'
import { IconButton } from './ui/kit/icon_button'

export interface DialogProps {
  title?: JSX.Element
  action?: JSX.Element
  description?: JSX.Element
  children?: JSX.Element
  size?: 'normal' | 'large' | 'x-large' | string
  fit?: boolean
  transition?: boolean
  class?: string
  classList?: Record<string, boolean | undefined>
}

const presence = (on: boolean | undefined) => (on ? '' : undefined)

/** The frame every modal dialog draws itself in; opened through the dialog manager's `show`. */
export function Dialog(props: DialogProps): JSX.Element {
  let content: HTMLElement | undefined
  const language = useKitLanguage()
  const hasHeader = () => props.title !== undefined || props.action !== undefined

  return (
    <div
      data-component="dialog"
      data-size={props.size ?? 'normal'}
      data-fit={presence(props.fit)}
      data-transition={presence(props.transition)}
    >
      <div data-slot="dialog-container">
        <Kobalte.Content
          ref={content}
          data-slot="dialog-content"
          class={props.class}
          classList={props.classList}
          data-no-header={presence(!hasHeader())}
          onOpenAutoFocus={(event) => {
            const target = content?.querySelector<HTMLElement>('[autofocus]')
            if (!target) return
            event.preventDefault()
            target.focus()
          }}
          // Outside presses and focus leaving never dismiss: only the overlay's own click closes.
          onPointerDownOutside={(event) => event.preventDefault()}
          onFocusOutside={(event) => event.preventDefault()}
        >
          <Show when={hasHeader()}>
            <div data-slot="dialog-header">
              <Show when={props.title !== undefined}>
                <Kobalte.Title data-slot="dialog-title">{props.title}</Kobalte.Title>
              </Show>
              <Show
                when={props.action !== undefined}
                fallback={
                  <Kobalte.CloseButton
                    as={IconButton}
                    icon="close"
                    variant="ghost"
                    data-slot="dialog-close-button"
                    aria-label={language.t('ui.common.close')}
                  />
                }
              >
                {props.action}
              </Show>
            </div>
          </Show>
          <Show when={props.description !== undefined}>
            <Kobalte.Description data-slot="dialog-description" style={{ 'margin-left': '-4px' }}>
              {props.description}
            </Kobalte.Description>
          </Show>
          <div data-slot="dialog-body">{props.children}</div>
        </Kobalte.Content>
      </div>
    </div>
  )
}
