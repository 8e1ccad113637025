// One answer to a waiting request at a time: the prompt's buttons stay disabled from the click until
// the server has the answer, so a double click cannot send it twice; a failure gives them back.
import { createSignal } from 'solid-js'
import { failureMessage } from '../../shell/format_error'

export function createReplySender() {
  const [sending, setSending] = createSignal(false)
  const [error, setError] = createSignal<string>()
  return {
    /** True from a click until the server answered; it stays true after success, because the request leaves the store next. */
    sending,
    /** The last failure's message, until the next try. */
    error,
    send(reply: (() => unknown) | undefined) {
      if (!reply || sending()) return
      setSending(true)
      setError(undefined)
      Promise.resolve()
        .then(reply)
        .catch((failure: unknown) => {
          setError(failureMessage(failure))
          setSending(false)
        })
    },
  }
}
