import { Dialog as Kobalte } from '@kobalte/core/dialog'
import { createContext, createRoot, createSignal, getOwner, onCleanup, useContext, type JSX, type Owner } from 'solid-js'
import { Portal } from 'solid-js/web'

interface ActiveDialog {
  node: JSX.Element
  dispose: () => void
  owner: Owner
  onClose?: () => void
}

interface DialogManager {
  active: () => ActiveDialog | undefined
  /** When the last dialog closed, on the clock of events' `timeStamp`. */
  closedAt: () => number
  show(render: () => JSX.Element, owner: Owner, onClose?: () => void): void
  close(): void
  /** Takes note of a key that reaches the page while a dialog is open: it belongs to the dialog. */
  keyReached(event: KeyboardEvent): void
}

/** Keeps a key from the rest of the page: no later listener sees it and it types nothing. */
function swallow(event: KeyboardEvent) {
  event.preventDefault()
  event.stopImmediatePropagation()
}

const DialogManagerContext = createContext<DialogManager>()

function createDialogManager(): DialogManager {
  const [active, setActive] = createSignal<ActiveDialog>()
  let closedAt = -Infinity
  // The last key handed to the page while a dialog was open. The page runs pending promise callbacks
  // between two listeners of one key, so a save that settles there closes the dialog while the key
  // is still on its way; the listeners after it (the composer takes stray typing) must not have it.
  let keyInDialog: KeyboardEvent | undefined

  function closeRecord(record: ActiveDialog | undefined) {
    if (!record || active() !== record) return
    // A new event's time stamp is now on the clock that the keys' time stamps use.
    closedAt = new Event('dialog-closed').timeStamp
    if (keyInDialog && keyInDialog.eventPhase !== Event.NONE) swallow(keyInDialog)
    keyInDialog = undefined
    // Cleared first so that an onClose which closes again cannot run twice.
    setActive(undefined)
    record.onClose?.()
    record.dispose()
  }

  function close() {
    closeRecord(active())
  }

  function show(render: () => JSX.Element, owner: Owner, onClose?: () => void) {
    close()
    let record: ActiveDialog | undefined
    const requestClose = () => closeRecord(record)
    const built = createRoot((dispose) => {
      const node = (
        <Kobalte modal defaultOpen onOpenChange={(open) => !open && requestClose()}>
          <Portal>
            <Kobalte.Overlay
              data-component="dialog-overlay"
              onClick={(event: MouseEvent) => {
                if (event.target === event.currentTarget) setTimeout(requestClose, 0)
              }}
            />
            {render()}
          </Portal>
        </Kobalte>
      )
      return { node, dispose }
    }, owner)
    record = { ...built, owner, onClose }
    setActive(record)
  }

  function keyReached(event: KeyboardEvent) {
    keyInDialog = event
  }

  return { active, closedAt: () => closedAt, show, close, keyReached }
}

/**
 * Drops a key that was typed while a dialog was open but reaches the page after it closed. WebKit
 * hands the page one key at a time but a click as soon as it comes, so a click on "Lưu" can close
 * the dialog before the keys typed ahead of it arrive; they belong to the dialog, not to whatever
 * lies under it (the composer takes stray typing).
 */
function dropKeysOfClosedDialogs(manager: DialogManager) {
  // How far the keys' time stamps run ahead of the page's own clock: WebKitGTK stamps a key with the
  // X server's time, which was seen leading the page by a third of a second, so that a key typed
  // just before the close would look typed after it. Learnt from the keys before this one, since a
  // late key would hide its own lateness.
  let lead: number | undefined
  const drop = (event: KeyboardEvent) => {
    const now = new Event('key-reached').timeStamp
    if (manager.active()) manager.keyReached(event)
    else if (event.timeStamp < manager.closedAt() + (lead ?? 0)) swallow(event)
    lead = Math.max(lead ?? -Infinity, event.timeStamp - now)
  }
  window.addEventListener('keydown', drop, true)
  onCleanup(() => window.removeEventListener('keydown', drop, true))
}

/** Holds the page's one dialog manager; the active dialog renders after the children. */
export function DialogProvider(props: { children?: JSX.Element }): JSX.Element {
  const manager = createDialogManager()
  dropKeysOfClosedDialogs(manager)
  return (
    <DialogManagerContext.Provider value={manager}>
      {props.children}
      <div data-component="dialog-stack">{manager.active()?.node}</div>
    </DialogManagerContext.Provider>
  )
}

export function useDialog() {
  const manager = useContext(DialogManagerContext)
  const owner = getOwner()
  if (!manager || !owner) throw new Error('useDialog must be used within a DialogProvider')
  return {
    get active() {
      return manager.active()
    },
    // A dialog opened from inside another dialog is built under the first one's owner: the caller
    // usually lives inside the dialog that is about to be disposed.
    show(render: () => JSX.Element, onClose?: () => void) {
      manager.show(render, manager.active()?.owner ?? owner, onClose)
    },
    close: () => manager.close(),
  }
}
